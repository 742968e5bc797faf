// A working folder of a test's own: the kit re-creates Log.txt in the working directory at
// every start, and CTest runs other test processes in the shared one at the same time, so a
// test that reads Log.txt moves into a fresh folder first and back (removing it) when done.
#pragma once

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

class PrivateWorkDir {
   public:
    // Moves into a new folder named after `name` under the test output folder.
    bool enter(const std::string& name) {
        if (getcwd(old_dir_, sizeof old_dir_) == nullptr) return false;
        std::string pattern = std::string(GF_TEST_OUTPUT_DIR) + "/" + name + "-XXXXXX";
        std::vector<char> dir(pattern.begin(), pattern.end());
        dir.push_back('\0');
        if (mkdtemp(dir.data()) == nullptr) return false;
        dir_ = dir.data();
        return chdir(dir_.c_str()) == 0;
    }
    // Back to where the test started; the folder goes with its Log.txt.
    void leave() {
        if (dir_.empty()) return;
        unlink("Log.txt");
        EXPECT_EQ(chdir(old_dir_), 0);
        rmdir(dir_.c_str());
        dir_.clear();
    }
    ~PrivateWorkDir() { leave(); }

   private:
    char old_dir_[PATH_MAX] = {};
    std::string dir_;
};

// The whole of Log.txt in the working directory ("" when there is none).
inline std::string read_log_text() {
    std::ifstream in("Log.txt");
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}
