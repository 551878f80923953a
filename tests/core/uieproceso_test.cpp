// Work done in a child process: its output comes back, a child that goes
// silent is stopped at the deadline, one over its memory limit fails there
// and not here, a flood on its standard error never blocks it, and the
// importer can stop it.
#include "core/uieproceso.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

namespace {

void WriteText(int fd, const std::string& text) {
    (void)!write(fd, text.data(), text.size());
}

}  // namespace

TEST(RunInChild, OutputStatusAndStandardErrorComeBack) {
    std::string data, err;
    TIETrabajoHijo work;
    work.Body = [](int out) {
        WriteText(out, "hola ");
        WriteText(out, "mundo");
        // A flood far beyond what a pipe holds: the parent keeps reading it.
        const std::string line(1023, 'w');
        for (int i = 0; i < 8 * 1024; ++i)
            WriteText(STDERR_FILENO, line + "\n");
        return 7;
    };
    work.OnData = [&](std::string_view b) {
        data += b;
        return true;
    };
    work.OnStderr = [&](std::string_view b) { err += b; };
    const TIEResultadoHijo r = RunInChild(work);
    EXPECT_EQ(r.Fin, fhTerminado);
    EXPECT_EQ(r.Status, 7);
    EXPECT_EQ(data, "hola mundo");
    EXPECT_EQ(err.size(), 8u * 1024 * 1024);
}

TEST(RunInChild, ASilentChildIsStoppedAtTheDeadline) {
    TIETrabajoHijo work;
    work.Body = [](int out) {
        WriteText(out, "x");
        for (;;)
            pause();
        return 0;
    };
    work.IdleDeadlineMs = 300;
    const TIEResultadoHijo r = RunInChild(work);
    EXPECT_EQ(r.Fin, fhPlazo);
}

TEST(RunInChild, TheMemoryLimitHoldsInTheChild) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reserves more address space than the limit";
#else
    TIETrabajoHijo work;
    work.Body = [](int) {
        try {
            std::vector<char> big(size_t(1) << 30, 'x');
            return big[12345] == 'x' ? 0 : 1;
        } catch (const std::bad_alloc&) {
            return 9;
        }
    };
    work.MemoryLimit = uint64_t(256) << 20;
    const TIEResultadoHijo r = RunInChild(work);
    EXPECT_EQ(r.Fin, fhTerminado);
    EXPECT_EQ(r.Status, 9);
#endif
}

TEST(RunInChild, TheParentCanStopIt) {
    int idle = 0;
    TIETrabajoHijo work;
    work.Body = [](int out) {
        for (;;) {
            WriteText(out, "fila\n");
            usleep(1000);
        }
        return 0;
    };
    int chunks = 0;
    work.OnData = [&](std::string_view) { return ++chunks < 5; };
    work.OnIdle = [&] { return ++idle < 1000; };
    const TIEResultadoHijo r = RunInChild(work);
    EXPECT_EQ(r.Fin, fhDetenido);
    EXPECT_EQ(chunks, 5);
}
