// Helpers of the resource tests: a temporary folder beside the test executable, a watch on the
// engine log, and a platform that records the failure box instead of ending the process.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "engine/resource/resource_platform.h"
#include "engine/util/fileutil.h"
#include "engine/util/gamelog.h"
#include "engine/util/paths.h"

// A fresh folder under the test executable's folder, removed with its files at the end.
class TempDir {
public:
    TempDir() {
        std::string base = std::string(GetModuleFolder());
        for (char& c : base)
            if (c == '\\') c = '/';
        // With capitals: relative registrations lower-case the whole path, and the files must
        // be found all the same.
        static int serial = 0;
        for (int attempt = 0; attempt < 100; ++attempt) {
            m_path = base + "ResTmp-" + std::to_string(getpid()) + "-" + std::to_string(serial++);
            if (mkdir(m_path.c_str(), 0700) == 0) return;
        }
        ADD_FAILURE() << "no temporary folder under " << base;
    }
    ~TempDir() { std::system(("rm -rf '" + m_path + "'").c_str()); }
    std::string Path(const std::string& name) const { return m_path + "/" + name; }
    const std::string& Root() const { return m_path; }

private:
    std::string m_path;
};

// The engine log of a test, kept in a folder of the test's own (so that parallel tests and
// the log tests of other folders do not meet in one file); Contains looks only at the lines
// written since the watch was made.
class LogWatch {
public:
    explicit LogWatch(const std::string& folder) : m_folder(folder + "/") {
        SetGameLogFolder(m_folder.c_str());
        m_start = Read().size();
    }
    ~LogWatch() { SetGameLogFolder(nullptr); }
    std::string FilePath() const {
        std::time_t t = std::time(nullptr);
        std::tm tm = *std::localtime(&t);
        char name[600];
        BuildGameLogFileName(tm, name, sizeof(name));
        return name;
    }
    std::string Since() const {
        std::string all = Read();
        return all.size() > m_start ? all.substr(m_start) : std::string();
    }
    bool Contains(const std::string& text) const { return Since().find(text) != std::string::npos; }

private:
    std::string Read() const {
        std::string out;
        FILE* f = std::fopen(FilePath().c_str(), "rb");
        if (!f) return out;
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0) out.append(buf, n);
        std::fclose(f);
        return out;
    }
    std::string m_folder;
    size_t m_start;
};

// Records the box texts, end-of-process requests and cursor loads.
class RecordingPlatform : public ResourcePlatform {
public:
    void ShowMessage(const char* text) override { messages.push_back(text ? text : ""); }
    void EndProcess(int exitCode) override { exitCodes.push_back(exitCode); }
    void PostQuit(int exitCode) override { quitCodes.push_back(exitCode); }
    intptr_t LoadCursorFromPath(const char* path) override {
        cursorPaths.push_back(path);
        return intptr_t(1000 + cursorPaths.size());
    }
    std::vector<std::string> messages;
    std::vector<int> exitCodes;
    std::vector<std::string> cursorPaths;
    std::vector<int> quitCodes;
};
