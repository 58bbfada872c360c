/*
 * Checks that random bytes come in exactly the requested length and that a failing kernel source
 * yields no value rather than substitute bytes. The failure is staged for real: a seccomp filter
 * makes getrandom return a chosen errno on a short-lived thread, which then draws through the same
 * shared source that the main thread uses afterwards.
 */
#include "platform/RandomSource.h"

#include <QTest>

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>

#include <cerrno>
#include <cstddef>
#include <thread>

namespace {

#if defined(__x86_64__)
constexpr unsigned int thisArchitecture = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr unsigned int thisArchitecture = AUDIT_ARCH_AARCH64;
#else
constexpr unsigned int thisArchitecture = 0;
#endif

// Makes getrandom fail with the given error on the calling thread only (a seccomp filter is per thread unless
// synchronised), as a sandbox or a kernel without the call would. False when the filter cannot be installed.
bool refuseGetrandomOnThisThread(int error)
{
    // The jump operands count instructions to skip. A foreign architecture falls through to the
    // first ALLOW, since system call numbers differ between architectures; a match skips it and
    // loads the call number. SYS_getrandom then falls into the ERRNO return, and any other number
    // skips one ahead to the last ALLOW.
    sock_filter program[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, thisArchitecture, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_getrandom, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (unsigned(error) & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog filter { static_cast<unsigned short>(std::size(program)), program };
    // Without this flag the kernel refuses a filter from an unprivileged thread. It cannot be
    // cleared again, but it too stays with this thread.
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        return false;
    return syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &filter) == 0;
}

} // namespace

class TestRandomSource : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void drawsGiveExactlyTheBytesAskedFor()
    {
        RandomSource& random = RandomSource::system();
        // The fallback "none" has 4 bytes, a length not in the list, so a failed draw cannot pass,
        // not even for n = 0.
        for (const int n : { 0, 1, 16, 20, 32, 1 << 20 })
            QCOMPARE(random.secureRandomBytes(n).value_or(QByteArray("none")).size(), n);
        QCOMPARE(random.secureRandomBytes(-1), std::nullopt);
        const auto a = random.secureRandomBytes(32);
        const auto b = random.secureRandomBytes(32);
        QVERIFY(a && b && *a != *b);
    }

    void aKernelSourceThatFailsIsReportedNotReplaced_data()
    {
        QTest::addColumn<int>("error");
        QTest::newRow("call missing from the kernel") << ENOSYS;
        QTest::newRow("call refused by a sandbox") << EPERM;
    }

    void aKernelSourceThatFailsIsReportedNotReplaced()
    {
        QFETCH(int, error);
        if (thisArchitecture == 0)
            QSKIP("no system-call filter for this architecture in the test");
        bool filtered = false;
        // Starts with a value so that the final nullopt can only come from the draw on the
        // filtered thread.
        std::optional<QByteArray> drawn = QByteArray("not drawn");
        // The filter dies with its thread, so the test process keeps its source.
        std::thread sandboxed([&] {
            filtered = refuseGetrandomOnThisThread(error);
            if (filtered)
                drawn = RandomSource::system().secureRandomBytes(16);
        });
        // The lambda writes both locals by reference, so they may be read only after the join.
        sandboxed.join();
        if (!filtered)
            QSKIP("this kernel does not take a system-call filter");
        QCOMPARE(drawn, std::nullopt);
        QVERIFY(RandomSource::system().secureRandomBytes(16));
    }
};

QTEST_GUILESS_MAIN(TestRandomSource)
#include "tst_RandomSource.moc"
