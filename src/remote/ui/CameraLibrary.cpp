#include "remote/ui/CameraLibrary.h"

#include "platform/AppException.h"
#include "platform/ModuleFolders.h"

#include <QLibrary>
#include <QWidget>

#include <mutex>

namespace {

const QString moduleFile = QStringLiteral("libkelvora_camera.so");

// What a view calls back: the handlers with the module's release at hand to wrap each frame.
struct ViewContext
{
    CameraLibrary::Handlers handlers;
    void (*release)(void*);
};

void frameArrived(void* context, void* frame)
{
    auto* view = static_cast<ViewContext*>(context);
    CameraLibrary::Frame owned(frame, view->release);
    if (view->handlers.onFrame)
        view->handlers.onFrame(std::move(owned));
}

void cameraFailed(void* context)
{
    auto* view = static_cast<ViewContext*>(context);
    if (view->handlers.onFailure)
        view->handlers.onFailure();
}

} // namespace

CameraLibrary::CameraLibrary(const QStringList& folders)
{
    auto library = loadModule(folders, moduleFile, QStringLiteral("The camera module"));
    m_count = reinterpret_cast<Count>(library->resolve("kelvora_camera_count"));
    m_makeView = reinterpret_cast<MakeView>(library->resolve("kelvora_camera_view"));
    m_grey = reinterpret_cast<Grey>(library->resolve("kelvora_camera_grey"));
    m_release = reinterpret_cast<Release>(library->resolve("kelvora_camera_release"));
    if (!m_count || !m_makeView || !m_grey || !m_release)
        throw AppException(QStringLiteral("The camera module at %1 lacks its entry points.").arg(library->fileName()));
    // Never unloaded: Qt Multimedia keeps its backend and devices for the process once it has them.
    m_library = std::move(library);
}

CameraLibrary::~CameraLibrary() = default;

const CameraLibrary& CameraLibrary::get()
{
    static std::mutex openMutex;
    static std::unique_ptr<CameraLibrary> opened;
    const std::lock_guard lock(openMutex);
    if (!opened)
        opened = std::make_unique<CameraLibrary>(moduleFolders());
    return *opened;
}

int CameraLibrary::cameraCount() const
{
    return m_count();
}

QWidget* CameraLibrary::makeView(QWidget* parent, bool openCamera, Handlers handlers) const
{
    auto* context = new ViewContext { std::move(handlers), m_release };
    QWidget* view = m_makeView(parent, openCamera ? 1 : 0, &frameArrived, &cameraFailed, context);
    // The view calls back until its destructor has stopped the camera; the handlers go after that.
    QObject::connect(view, &QObject::destroyed, [context] { delete context; });
    return view;
}

QImage CameraLibrary::greyOf(const Frame& frame) const
{
    QImage grey;
    if (!frame || !m_grey(frame.get(), &grey))
        return {};
    return grey;
}
