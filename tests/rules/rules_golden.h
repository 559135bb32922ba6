// Golden fixtures of the rules records: a record is compared word by word with a stored text
// (tests/rules/golden/<name>.txt) that lists, per named section, the offset and value of every
// word that is not 0 (a run of equal words on one line); every other word must be 0. A whole record is thus pinned to
// the byte. Run a test with DOVI_UPDATE_GOLDEN=1 to write its file anew (then read the diff).
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

class GoldenFile {
public:
    explicit GoldenFile(const std::string& name) : m_Path(Dir() + name + ".txt")
    {
        const char* update = std::getenv("DOVI_UPDATE_GOLDEN");
        m_Update = update && *update && std::strcmp(update, "0") != 0;
        if (!m_Update) Load();
    }
    ~GoldenFile()
    {
        if (!m_Update) return;
        std::ofstream out(m_Path, std::ios::binary);
        for (const std::string& name : m_Order) out << "== " << name << "\n" << m_Written[name];
    }

    // Compares (or, updating, records) the record under the section's name.
    void Check(const std::string& section, const void* record, size_t size)
    {
        ASSERT_EQ(size % 4, 0u) << section;
        std::string text = Dump(record, size);
        if (m_Update) {
            if (!m_Written.count(section)) m_Order.push_back(section);
            m_Written[section] = text;
            return;
        }
        auto it = m_Sections.find(section);
        ASSERT_NE(it, m_Sections.end()) << "no section \"" << section << "\" in " << m_Path
                                        << " (DOVI_UPDATE_GOLDEN=1 writes it)";
        EXPECT_EQ(text, it->second) << "record \"" << section << "\" differs from " << m_Path;
    }

private:
    static std::string Dir()
    {
        std::string here = __FILE__;
        return here.substr(0, here.find_last_of('/') + 1) + "golden/";
    }
    // "offset value", or "offset value xN" for N equal words in a row.
    static std::string Dump(const void* record, size_t size)
    {
        std::ostringstream out;
        const unsigned char* p = static_cast<const unsigned char*>(record);
        auto word = [p](size_t off) {
            int32_t v;
            std::memcpy(&v, p + off, 4);
            return v;
        };
        for (size_t off = 0; off < size;) {
            const int32_t v = word(off);
            size_t n = 1;
            while (off + 4 * n < size && word(off + 4 * n) == v) ++n;
            if (v != 0) {
                out << off << " " << v;
                if (n > 1) out << " x" << n;
                out << "\n";
            }
            off += 4 * n;
        }
        return out.str();
    }
    void Load()
    {
        std::ifstream in(m_Path, std::ios::binary);
        std::string line, name;
        while (std::getline(in, line)) {
            if (line.rfind("== ", 0) == 0) {
                name = line.substr(3);
                m_Sections[name];
                continue;
            }
            m_Sections[name] += line + "\n";
        }
    }

    std::string m_Path;
    bool m_Update = false;
    std::map<std::string, std::string> m_Sections;
    std::map<std::string, std::string> m_Written;
    std::vector<std::string> m_Order;
};
