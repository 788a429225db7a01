// A scratch folder where hydran-convert and hydran run as a user runs them,
// and the small INP network most cases add their elements to. The test
// program that includes it defines CONVERT_EXE and HYDRAN_EXE, the paths of
// the two built programs.
#pragma once

#include <stdlib.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "tests/support/read_text.h"

namespace hydran::testing {

struct Scratch {
    std::filesystem::path dir;
    Scratch() {
        char pattern[] = "/tmp/hydran_inp_XXXXXX";
        dir = mkdtemp(pattern);
    }
    ~Scratch() {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
    void write(const std::string& name, const std::string& text) const {
        std::ofstream(dir / name, std::ios::binary) << text;
    }
    // Runs hydran-convert with `args`; returns the exit status, the error
    // stream in *err.
    int convert(const std::string& args, std::string* err = nullptr) const { return run(CONVERT_EXE, args, err); }
    // Runs hydran the same way.
    int hydran(const std::string& args, std::string* err = nullptr) const { return run(HYDRAN_EXE, args, err); }
    int run(const char* exe, const std::string& args, std::string* err) const {
        std::string cmd = "cd '" + dir.string() + "' && '" + exe + "' " + args + " 2> err.txt";
        int status = std::system(cmd.c_str());
        if (err) *err = read_text(dir / "err.txt");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

// A network of one reservoir R, junctions A and B and one pipe each, with
// `extra` appended to the sections named in it.
inline std::string fixture(const std::string& junctions, const std::string& pipes,
                           const std::string& more = "", const std::string& options = "") {
    return "[TITLE]\nfixture\n[JUNCTIONS]\n A 100 10\n B 90 20\n" + junctions +
           "[RESERVOIRS]\n R 200\n[PIPES]\n P1 R A 1000 12 100 0 Open\n P2 A B 800 8 100 0 Open\n" + pipes +
           more + "[OPTIONS]\n Units GPM\n" + options + "[END]\n";
}

}  // namespace hydran::testing
