// A fresh folder beside the native test program for the communication library's log, with the
// settable clock at 2026-12-17 09:05:03; the folder goes with its files at the end.
#pragma once

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "tests/common/testfiles.h"
#include "zel/zellog.h"
#include "zel/zelutil.h"

namespace testfiles {

class ZelLogFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char dir[kZelMaxPath];
        ASSERT_EQ(GetModuleDir(dir), 1);
        folder_ = std::string(dir) + "zellog_tmp_" + std::to_string(getpid()) + "/";
        ASSERT_EQ(mkdir(folder_.c_str(), 0700), 0);
        ZelLog::ResetForTest();
        ZelLog::SetFolder(folder_.c_str());
        ZelLog::SetClock(FakeClock);
        SetNow(2026, 12, 17, 9, 5, 3);
    }
    void TearDown() override
    {
        ZelLog::SetClock(nullptr);
        ZelLog::SetFolder(nullptr);
        ZelLog::ResetForTest();
        if (DIR* d = opendir(folder_.c_str())) {
            while (dirent* e = readdir(d))
                if (e->d_name[0] != '.') std::remove((folder_ + e->d_name).c_str());
            closedir(d);
        }
        chmod(folder_.c_str(), 0700);
        rmdir(folder_.c_str());
    }
    // The day's file of a prefix ("ZELLog" until Init names another), "<missing>" without one.
    std::string LogOf(const std::string& prefix) const { return ReadAll(folder_ + prefix + "20261217.log"); }

    std::string folder_;
};

}  // namespace testfiles
