// Starts a program on the X display of $DISPLAY and watches the whole screen until its pixels have settled: the
// time a user waits for a window that is there to be used, whatever the program does inside to get there.
//   bench_screen_watch <quiet ms> <time-out ms> <frame file or -> <program> [arguments ...]
// The screen is grabbed over and over. A picture counts once it has stayed the same for <quiet ms>; a picture of
// one colour (a black window, a window not drawn yet, the empty screen) never counts. Prints
//   settled_ms=<from just before the program was started to the first grab that showed the picture that stayed>
// with first_ms (the first grab that showed a picture not of one colour), the number of grabs and of distinct
// pictures seen on the way, writes that picture as a PPM file unless the
// frame file is "-", then ends the program (SIGTERM, SIGKILL after 10 s) and exits 0. Exits 1 when the program
// ended first or the time-out passed. The program's own output goes to /dev/null.
// Links Xlib only, so the watcher adds as little as it can to the machine it measures.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

long long monotonicNs()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec;
}

// The screen's pixels, through shared memory when the server offers it (one copy instead of a round trip of the
// whole picture through the socket).
class ScreenGrabber
{
public:
    explicit ScreenGrabber(Display* display)
        : m_display(display)
        , m_root(DefaultRootWindow(display))
        , m_width(DisplayWidth(display, DefaultScreen(display)))
        , m_height(DisplayHeight(display, DefaultScreen(display)))
    {
        if (!XShmQueryExtension(display))
            return;
        Visual* visual = DefaultVisual(display, DefaultScreen(display));
        const int depth = DefaultDepth(display, DefaultScreen(display));
        m_image = XShmCreateImage(
            display, visual, unsigned(depth), ZPixmap, nullptr, &m_segment, unsigned(m_width), unsigned(m_height));
        if (!m_image)
            return;
        m_segment.shmid = shmget(IPC_PRIVATE, size_t(m_image->bytes_per_line) * size_t(m_height), IPC_CREAT | 0600);
        m_segment.shmaddr = m_image->data = static_cast<char*>(shmat(m_segment.shmid, nullptr, 0));
        m_segment.readOnly = False;
        // Marked for removal at once: the segment goes with the last detach, even if this process is killed.
        shmctl(m_segment.shmid, IPC_RMID, nullptr);
        if (m_image->data == reinterpret_cast<char*>(-1) || !XShmAttach(display, &m_segment)) {
            XDestroyImage(m_image);
            m_image = nullptr;
        }
    }

    ~ScreenGrabber()
    {
        if (m_image) {
            XShmDetach(m_display, &m_segment);
            XDestroyImage(m_image);
            shmdt(m_segment.shmaddr);
        }
        if (m_plain)
            XDestroyImage(m_plain);
    }

    // The current picture; valid until the next grab.
    XImage* grab()
    {
        if (m_image) {
            XShmGetImage(m_display, m_root, m_image, 0, 0, AllPlanes);
            return m_image;
        }
        if (m_plain)
            XDestroyImage(m_plain);
        m_plain = XGetImage(m_display, m_root, 0, 0, unsigned(m_width), unsigned(m_height), AllPlanes, ZPixmap);
        return m_plain;
    }

private:
    Display* m_display;
    Window m_root;
    int m_width;
    int m_height;
    XShmSegmentInfo m_segment {};
    XImage* m_image = nullptr;
    XImage* m_plain = nullptr;
};

struct Look
{
    std::uint64_t digest = 0;
    bool oneColour = true;
};

// A digest of the picture's colours, and whether it is of one colour. A few stray pixels (a pointer drawn by the
// server) do not make a picture: fewer than one in a thousand unlike the first.
Look look(const XImage* image)
{
    Look result;
    std::uint64_t digest = 1469598103934665603ULL;
    long long unlike = 0;
    const std::uint32_t first
        = image->bits_per_pixel == 32 ? *reinterpret_cast<const std::uint32_t*>(image->data) & 0xffffffu : 0;
    for (int y = 0; y < image->height; ++y) {
        const char* line = image->data + std::ptrdiff_t(y) * image->bytes_per_line;
        if (image->bits_per_pixel == 32) {
            const auto* pixels = reinterpret_cast<const std::uint32_t*>(line);
            for (int x = 0; x < image->width; ++x) {
                const std::uint32_t colour = pixels[x] & 0xffffffu;
                digest = (digest ^ colour) * 1099511628211ULL;
                unlike += colour != first;
            }
        } else {
            for (int x = 0; x < image->bytes_per_line; ++x)
                digest = (digest ^ std::uint8_t(line[x])) * 1099511628211ULL;
            unlike = 1LL << 40; // no depth this watcher judges; every picture counts
        }
    }
    result.digest = digest;
    result.oneColour = unlike * 1000 < static_cast<long long>(image->width) * image->height;
    return result;
}

void writeFrame(const char* path, const XImage* image)
{
    FILE* file = std::fopen(path, "wb");
    if (!file)
        return;
    std::fprintf(file, "P6\n%d %d\n255\n", image->width, image->height);
    std::vector<unsigned char> row(size_t(image->width) * 3);
    for (int y = 0; y < image->height; ++y) {
        for (int x = 0; x < image->width; ++x) {
            const unsigned long pixel = XGetPixel(const_cast<XImage*>(image), x, y);
            row[size_t(x) * 3]
                = static_cast<unsigned char>((pixel & image->red_mask) >> __builtin_ctzl(image->red_mask));
            row[size_t(x) * 3 + 1]
                = static_cast<unsigned char>((pixel & image->green_mask) >> __builtin_ctzl(image->green_mask));
            row[size_t(x) * 3 + 2]
                = static_cast<unsigned char>((pixel & image->blue_mask) >> __builtin_ctzl(image->blue_mask));
        }
        std::fwrite(row.data(), 1, row.size(), file);
    }
    std::fclose(file);
}

void endProgram(pid_t child)
{
    kill(child, SIGTERM);
    for (int i = 0; i < 1000; ++i) {
        if (waitpid(child, nullptr, WNOHANG) == child)
            return;
        usleep(10000);
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
}

// Starts the program and grabs the screen until its picture settles; the result of main.
int watch(Display* display, long long quietNs, long long timeoutNs, const char* framePath, char** command)
{
    ScreenGrabber grabber(display);
    const long long started = monotonicNs();
    const pid_t child = fork();
    if (child == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        execvp(command[0], command);
        _exit(127);
    }

    Look shown;
    bool anyShown = false;
    long long shownSince = 0;
    long long firstDrawn = -1;
    long long grabs = 0;
    long long pictures = 0;
    while (true) {
        const long long grabbedAt = monotonicNs();
        const XImage* image = grabber.grab();
        ++grabs;
        const Look now = look(image);
        if (!anyShown || now.digest != shown.digest) {
            anyShown = true;
            shown = now;
            shownSince = grabbedAt;
            ++pictures;
            if (!now.oneColour && firstDrawn < 0)
                firstDrawn = grabbedAt;
        }
        const long long after = monotonicNs();
        if (!shown.oneColour && after - shownSince >= quietNs) {
            std::printf("settled_ms=%.1f first_ms=%.1f grabs=%lld pictures=%lld\n", double(shownSince - started) / 1e6,
                double(firstDrawn - started) / 1e6, grabs, pictures);
            std::fflush(stdout);
            if (std::strcmp(framePath, "-") != 0)
                writeFrame(framePath, image);
            endProgram(child);
            return 0;
        }
        if (waitpid(child, nullptr, WNOHANG) == child) {
            std::fprintf(stderr, "the program ended before its pixels settled\n");
            return 1;
        }
        if (after - started > timeoutNs) {
            std::fprintf(stderr, "the pixels did not settle in time (%lld pictures seen)\n", pictures);
            endProgram(child);
            return 1;
        }
        // A short breath between grabs, so that the server is not kept from drawing what is watched.
        usleep(4000);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 5) {
        std::fprintf(
            stderr, "usage: %s <quiet ms> <time-out ms> <frame file or -> <program> [arguments ...]\n", argv[0]);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "no X display\n");
        return 1;
    }
    const int result
        = watch(display, std::atoll(argv[1]) * 1'000'000LL, std::atoll(argv[2]) * 1'000'000LL, argv[3], argv + 4);
    XCloseDisplay(display);
    return result;
}
