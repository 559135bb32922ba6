// The notice download: a worker thread fetches the game's notice over WinINet, keeps it only when
// it really is a notice, writes it to the local notice file and hands its block back to the frame
// (message 0x8617).
//
// A block is shared by the frame's list and the thread, each holding one reference: the one that
// lets go last frees it, so a download that is still running when the frame goes touches no freed
// block, and the frame frees a block once it has handled it. Writing and reading the local file
// take one lock, so two downloads of one file never interleave (the later one wins).
#pragma once
#include <windows.h>

#include <string>

const UINT WM_FRAME_NOTICE_DONE = 0x8617;

struct NoticeDownloadBlock {
    HWND frame;
    LONG reserved;  // 0: the frame acts on the result
    LONG success;   // set by the thread
    std::string address;
    std::string localFile;
    LONG references;
};

// A new block with two references (the frame's list and the thread).
NoticeDownloadBlock* NewNoticeBlock(HWND frame, const std::string& address, const std::string& localFile);
void ReleaseNoticeBlock(NoticeDownloadBlock* block);
// The thread procedure (argument: the block); it posts the block to its frame when the frame
// window still exists, then lets go of its reference.
DWORD WINAPI NoticeDownloadThreadProc(void* block);
// The local file's text (bounded), the file deleted; false when there is none.
bool TakeNoticeFile(const std::string& localFile, std::string* text);
