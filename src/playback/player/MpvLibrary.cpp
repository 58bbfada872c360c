/*
 * Loads libmpv at run time and keeps one process-wide table of its entry points. get() first tries
 * an acquire load of the published pointer; only when that is null does it take the mutex, open
 * the library, resolve the symbols and publish the finished table with a release store. A failure
 * on the way leaves the pointer null and throws, so a later call starts over. isLoaded() reads the
 * same pointer without locking.
 */
#include "playback/player/MpvLibrary.h"

#include "platform/AppException.h"

#include <dlfcn.h>

#include <atomic>
#include <mutex>

namespace {

std::mutex loadMutex;
// Null until a table is complete. Nothing resets it afterwards, so a reference from get() stays
// valid until the process ends.
std::atomic<const MpvLibrary*> loaded = nullptr;

// The library of the client API version the headers describe, then the development name as a fallback.
void* openLibrary(QString& error)
{
    for (const char* name : { "libmpv.so.2", "libmpv.so" }) {
        // RTLD_NOW makes unresolvable functions fail here instead of at their first call;
        // RTLD_LOCAL keeps the library's symbols out of the lookups of libraries loaded later.
        if (void* library = dlopen(name, RTLD_NOW | RTLD_LOCAL))
            return library;
        // The first failure is kept, so the message is about libmpv.so.2 even when the fallback
        // name fails too.
        if (error.isEmpty())
            error = QString::fromLocal8Bit(dlerror());
    }
    return nullptr;
}

template <typename Function> bool resolve(void* library, const char* symbol, Function& target, QString& missing)
{
    target = reinterpret_cast<Function>(dlsym(library, symbol));
    // Only the first absent symbol is recorded. get() ignores the return values and tests this
    // string once, after all lookups.
    if (!target && missing.isEmpty())
        missing = QString::fromLatin1(symbol);
    return target != nullptr;
}

} // namespace

const MpvLibrary& MpvLibrary::get()
{
    if (const MpvLibrary* table = loaded.load(std::memory_order_acquire))
        return *table;
    const std::lock_guard lock(loadMutex);
    // Another thread may have published the table while this one waited for the mutex; without
    // this second look the library would be loaded and published twice.
    if (const MpvLibrary* table = loaded.load(std::memory_order_acquire))
        return *table;

    QString error;
    void* library = openLibrary(error);
    if (!library)
        throw AppException(QStringLiteral("The media player library could not be loaded: ") + error);

    auto* table = new MpvLibrary;
    QString missing;
    resolve(library, "mpv_create", table->create, missing);
    resolve(library, "mpv_initialize", table->initialize, missing);
    resolve(library, "mpv_terminate_destroy", table->terminateDestroy, missing);
    resolve(library, "mpv_error_string", table->errorString, missing);
    resolve(library, "mpv_free", table->free, missing);
    resolve(library, "mpv_free_node_contents", table->freeNodeContents, missing);
    resolve(library, "mpv_set_option_string", table->setOptionString, missing);
    resolve(library, "mpv_get_property", table->getProperty, missing);
    resolve(library, "mpv_get_property_string", table->getPropertyString, missing);
    resolve(library, "mpv_set_property_async", table->setPropertyAsync, missing);
    resolve(library, "mpv_command_async", table->commandAsync, missing);
    resolve(library, "mpv_observe_property", table->observeProperty, missing);
    resolve(library, "mpv_request_log_messages", table->requestLogMessages, missing);
    resolve(library, "mpv_set_wakeup_callback", table->setWakeupCallback, missing);
    resolve(library, "mpv_wait_event", table->waitEvent, missing);
    resolve(library, "mpv_hook_add", table->hookAdd, missing);
    resolve(library, "mpv_hook_continue", table->hookContinue, missing);
    resolve(library, "mpv_render_context_create", table->renderContextCreate, missing);
    resolve(library, "mpv_render_context_free", table->renderContextFree, missing);
    resolve(library, "mpv_render_context_render", table->renderContextRender, missing);
    resolve(library, "mpv_render_context_set_update_callback", table->renderContextSetUpdateCallback, missing);
    resolve(library, "mpv_render_context_update", table->renderContextUpdate, missing);
    if (!missing.isEmpty()) {
        // Nothing has been published yet, so the table and the library handle belong to this call
        // alone and are released before it throws.
        delete table;
        dlclose(library);
        throw AppException(QStringLiteral("The media player library is too old: it lacks ") + missing);
    }
    // The library stays loaded for the rest of the process: its threads and atexit handlers may outlive any
    // one player.
    loaded.store(table, std::memory_order_release);
    return *table;
}

bool MpvLibrary::isLoaded()
{
    return loaded.load(std::memory_order_acquire) != nullptr;
}
