// The anchor of the tile-to-first-frame benchmark: plain libmpv, linked as the mpv program links it, opening one
// address the shortest way with the player screen's own options, and drawing through the render API into a bare
// OpenGL window (no widgets, no player screen). Once the first picture has been drawn and the window swapped it
// prints "first_frame_monotonic_ns=<CLOCK_MONOTONIC> open_ms=<ms>" and exits: the caller takes the whole time from
// its own clock reading just before it started this process (loading libmpv counts, as for `mpv` itself), and
// open_ms is the part from the moment the window is up (making the player, its render context, the load).
//   bench_mpv_first_frame <url or path> [live]
// Needs OpenGL (run it under xvfb-run).
#include "playback/player/PlayerOptions.h"

#include <mpv/client.h>
#include <mpv/render_gl.h>

#include <QGuiApplication>
#include <QOpenGLContext>
#include <QOpenGLWindow>

#include <cstdio>
#include <ctime>
#include <utility>

namespace {

long long monotonicNs()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec;
}

// A player made the shortest way with the player screen's options (default buffer), its video output and no sound
// device. Its events are drained on the event loop; a failed load ends the run.
mpv_handle* createPlayer(bool live)
{
    mpv_handle* mpv = mpv_create();
    if (!mpv)
        return nullptr;
    QList<MpvOption> options = PlayerOptions::screenOptions(live, 64);
    options << MpvOption { QStringLiteral("vo"), QStringLiteral("libmpv") }
            << MpvOption { QStringLiteral("ao"), QStringLiteral("null") };
    for (const MpvOption& option : options)
        mpv_set_option_string(mpv, option.name.toUtf8().constData(), option.value.toUtf8().constData());
    if (mpv_initialize(mpv) < 0) {
        mpv_terminate_destroy(mpv);
        return nullptr;
    }
    mpv_request_log_messages(mpv, "warn");
    mpv_set_wakeup_callback(
        mpv,
        [](void* handle) {
            QMetaObject::invokeMethod(
                qApp,
                [mpv = static_cast<mpv_handle*>(handle)] {
                    for (mpv_event* event = mpv_wait_event(mpv, 0); event->event_id != MPV_EVENT_NONE;
                         event = mpv_wait_event(mpv, 0)) {
                        if (event->event_id == MPV_EVENT_LOG_MESSAGE) {
                            const auto* message = static_cast<mpv_event_log_message*>(event->data);
                            std::fprintf(stderr, "[%s] %s", message->prefix, message->text);
                        }
                        if (event->event_id == MPV_EVENT_END_FILE
                            && static_cast<mpv_event_end_file*>(event->data)->reason == MPV_END_FILE_REASON_ERROR) {
                            std::fprintf(stderr, "the load failed\n");
                            QCoreApplication::exit(1);
                        }
                    }
                },
                Qt::QueuedConnection);
        },
        mpv);
    return mpv;
}

class FirstFrameWindow : public QOpenGLWindow
{
public:
    FirstFrameWindow(QByteArray url, bool live)
        : m_url(std::move(url))
        , m_live(live)
    {
        connect(this, &QOpenGLWindow::frameSwapped, this, [this] {
            if (!std::exchange(m_frameDrawn, false))
                return;
            const long long now = monotonicNs();
            std::printf("first_frame_monotonic_ns=%lld open_ms=%.1f\n", now, (now - m_openStarted) / 1e6);
            std::fflush(stdout);
            QCoreApplication::exit(0);
        });
    }

    ~FirstFrameWindow() override
    {
        makeCurrent();
        if (m_render)
            mpv_render_context_free(m_render);
        doneCurrent();
        if (m_mpv)
            mpv_terminate_destroy(m_mpv);
    }

protected:
    // The window is up: from here on it is what a program that already shows a window pays to open the address.
    void initializeGL() override
    {
        m_openStarted = monotonicNs();
        m_mpv = createPlayer(m_live);
        if (!m_mpv) {
            std::fprintf(stderr, "no player\n");
            QCoreApplication::exit(1);
            return;
        }
        mpv_opengl_init_params glInit { &FirstFrameWindow::procAddress, nullptr };
        mpv_render_param params[] = {
            { MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_OPENGL) },
            { MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &glInit },
            { MPV_RENDER_PARAM_INVALID, nullptr },
        };
        if (mpv_render_context_create(&m_render, m_mpv, params) < 0) {
            std::fprintf(stderr, "no render context\n");
            QCoreApplication::exit(1);
            return;
        }
        mpv_render_context_set_update_callback(
            m_render,
            [](void* self) {
                QMetaObject::invokeMethod(
                    static_cast<FirstFrameWindow*>(self),
                    [window = static_cast<FirstFrameWindow*>(self)] {
                        if (mpv_render_context_update(window->m_render) & MPV_RENDER_UPDATE_FRAME) {
                            window->m_frameWaiting = true;
                            window->update();
                        }
                    },
                    Qt::QueuedConnection);
            },
            this);
        // libmpv's video output needs the render context when it starts, so the file opens once it exists.
        const char* command[] = { "loadfile", m_url.constData(), nullptr };
        mpv_command_async(m_mpv, 0, command);
    }

    void paintGL() override
    {
        if (!m_render)
            return;
        mpv_opengl_fbo fbo { int(defaultFramebufferObject()), int(width() * devicePixelRatio()),
            int(height() * devicePixelRatio()), 0 };
        int flipY = 1;
        mpv_render_param params[] = {
            { MPV_RENDER_PARAM_OPENGL_FBO, &fbo },
            { MPV_RENDER_PARAM_FLIP_Y, &flipY },
            { MPV_RENDER_PARAM_INVALID, nullptr },
        };
        mpv_render_context_render(m_render, params);
        if (std::exchange(m_frameWaiting, false))
            m_frameDrawn = true;
    }

private:
    static void* procAddress(void*, const char* name)
    {
        QOpenGLContext* current = QOpenGLContext::currentContext();
        return current ? reinterpret_cast<void*>(current->getProcAddress(name)) : nullptr;
    }

    QByteArray m_url;
    bool m_live;
    mpv_handle* m_mpv = nullptr;
    long long m_openStarted = 0;
    mpv_render_context* m_render = nullptr;
    bool m_frameWaiting = false;
    bool m_frameDrawn = false;
};

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_mpv_first_frame <url or path> [live]\n");
        return 2;
    }
    FirstFrameWindow window(QByteArray(argv[1]), argc > 2 && QByteArray(argv[2]) == "live");
    window.resize(1280, 720);
    window.show();
    return app.exec();
}
