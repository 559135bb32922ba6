#include "framework/win32/noticedownload.h"

#include <wininet.h>

#include "framework/gbktext.h"
#include "framework/noticetext.h"
#include "zel/zellog.h"

namespace {

// One lock for the notice files of the process.
CRITICAL_SECTION& FileLock()
{
    struct Lock {
        Lock() { InitializeCriticalSection(&cs); }
        CRITICAL_SECTION cs;
    };
    static Lock lock;
    return lock.cs;
}

struct Guard {
    Guard() { EnterCriticalSection(&FileLock()); }
    ~Guard() { LeaveCriticalSection(&FileLock()); }
};

const DWORD kTimeoutMs = 30000;

// The answer of the address, collected as a notice (or rejected).
void Fetch(const std::string& address, NoticeCollector& notice)
{
    HINTERNET session = InternetOpenA(nullptr, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    if (!session) {
        ZelLog::Printf("notice download: no internet session (%lu)", GetLastError());
        return;
    }
    DWORD timeout = kTimeoutMs;
    InternetSetOptionA(session, INTERNET_OPTION_CONNECT_TIMEOUT, &timeout, sizeof timeout);
    InternetSetOptionA(session, INTERNET_OPTION_RECEIVE_TIMEOUT, &timeout, sizeof timeout);
    InternetSetOptionA(session, INTERNET_OPTION_SEND_TIMEOUT, &timeout, sizeof timeout);
    HINTERNET file = InternetOpenUrlA(session, address.c_str(), nullptr, 0,
                                      INTERNET_FLAG_TRANSFER_BINARY | INTERNET_FLAG_RELOAD |
                                          INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_NO_UI | INTERNET_FLAG_NO_COOKIES,
                                      0);
    if (!file) {
        ZelLog::Printf("notice download: %s could not be opened (%lu)", address.c_str(), GetLastError());
        InternetCloseHandle(session);
        return;
    }
    DWORD status = 0, size = sizeof status;
    if (HttpQueryInfoA(file, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr) &&
        status != 200) {
        ZelLog::Printf("notice download: status %lu", status);
    } else {
        char piece[1023];
        for (;;) {
            DWORD got = 0;
            if (!InternetReadFile(file, piece, sizeof piece, &got) || got == 0) break;
            if (notice.Add(piece, got) == NoticeCollector::kRejected) break;
        }
    }
    InternetCloseHandle(file);
    InternetCloseHandle(session);
}

bool WriteNoticeFile(const std::string& path, const std::string& text)
{
    Guard guard;
    HANDLE f = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    bool ok = WriteFile(f, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) && written == text.size();
    // A shorter notice leaves no tail of an older one.
    ok = ok && SetEndOfFile(f);
    CloseHandle(f);
    return ok;
}

}  // namespace

NoticeDownloadBlock* NewNoticeBlock(HWND frame, const std::string& address, const std::string& localFile)
{
    NoticeDownloadBlock* b = new NoticeDownloadBlock;
    b->frame = frame;
    b->reserved = 0;
    b->success = 0;
    b->address = address;
    b->localFile = localFile;
    b->references = 2;
    return b;
}

void ReleaseNoticeBlock(NoticeDownloadBlock* block)
{
    if (block && InterlockedDecrement(&block->references) == 0) delete block;
}

DWORD WINAPI NoticeDownloadThreadProc(void* param)
{
    NoticeDownloadBlock* block = static_cast<NoticeDownloadBlock*>(param);
    try {
        NoticeCollector notice;
        Fetch(block->address, notice);
        if (notice.Finish() == NoticeCollector::kNotice) {
            if (WriteNoticeFile(block->localFile, notice.Text())) InterlockedExchange(&block->success, 1);
            else ZelLog::Printf("notice file %s could not be written", block->localFile.c_str());
        } else if (notice.Reason()[0]) {
            ZelLog::Printf("notice download: answer dropped (%s)", notice.Reason());
        }
        if (IsWindow(block->frame))
            PostMessageA(block->frame, WM_FRAME_NOTICE_DONE, reinterpret_cast<WPARAM>(block), 0);
    } catch (...) {
    }
    ReleaseNoticeBlock(block);
    return 0;
}

bool TakeNoticeFile(const std::string& localFile, std::string* text)
{
    Guard guard;
    HANDLE f = CreateFileA(localFile.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    std::string all;
    char piece[4096];
    DWORD got = 0;
    while (ReadFile(f, piece, sizeof piece, &got, nullptr) && got > 0 && all.size() < kNoticeMaxBytes)
        all.append(piece, got);
    CloseHandle(f);
    DeleteFileA(localFile.c_str());
    if (all.size() > kNoticeMaxBytes) all.resize(GbkWholeLength(all.data(), all.size(), kNoticeMaxBytes));
    *text = all;
    return true;
}
