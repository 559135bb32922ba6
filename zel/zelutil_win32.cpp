// The system functions of zel/zelutil.h on Win32.
#include <winsock2.h>
#include <windows.h>
#include <iphlpapi.h>
#include <rpc.h>

#include <cstring>
#include <vector>

#include "zel/zelutil.h"

int GetModuleDir(char* output, int outputSize)
{
    if (!output || outputSize <= 0) return 0;
    output[0] = '\0';
    char path[MAX_PATH + 1];
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    if (n == 0) return 0;
    path[n < MAX_PATH ? n : MAX_PATH] = '\0';
    GetPathParts(path, kPathDrive | kPathDir, output, outputSize);
    return 1;
}

int PathExists(const char* path, int wantDirectory)
{
    if (!path || !*path) return 0;
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA(path, &data);
    if (find == INVALID_HANDLE_VALUE) return 0;
    FindClose(find);
    bool isDir = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    return (wantDirectory != 0) == isDir ? 1 : 0;
}

int GetWindowsVersionFlags(uint32_t* flags)
{
    if (!flags) return 0;
    *flags = 0;
    OSVERSIONINFOEXA info;
    std::memset(&info, 0, sizeof info);
    info.dwOSVersionInfoSize = sizeof info;
    bool extended = true;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    if (!GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&info))) {
        extended = false;
        info.dwOSVersionInfoSize = sizeof(OSVERSIONINFOA);
        if (!GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&info))) return 0;
    }
#pragma GCC diagnostic pop

    char productType[80] = "";
    if (info.dwPlatformId == VER_PLATFORM_WIN32_NT && !extended) {
        HKEY key;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Control\\ProductOptions", 0, KEY_QUERY_VALUE,
                          &key) == ERROR_SUCCESS) {
            DWORD size = sizeof productType - 1;
            DWORD type = 0;
            if (RegQueryValueExA(key, "ProductType", nullptr, &type, reinterpret_cast<BYTE*>(productType), &size) !=
                    ERROR_SUCCESS ||
                type != REG_SZ)
                size = 0;
            productType[size < sizeof productType ? size : sizeof productType - 1] = '\0';
            RegCloseKey(key);
        }
    }
    *flags = ComputeWindowsVersionFlags(info.dwPlatformId, info.dwMajorVersion, info.dwMinorVersion, extended,
                                        info.wProductType, productType[0] ? productType : nullptr);
    return 1;
}

int FillRandomBytes(void* buffer, int count)
{
    if (!buffer || count < 0) return 0;
    uint8_t* p = static_cast<uint8_t*>(buffer);
    for (int done = 0; done < count; done += 16) {
        UUID uuid;
        RPC_STATUS status = UuidCreate(&uuid);
        if (status != RPC_S_OK && status != RPC_S_UUID_LOCAL_ONLY) return 0;
        int n = count - done < 16 ? count - done : 16;
        std::memcpy(p + done, &uuid, static_cast<size_t>(n));
    }
    return 1;
}

int GetEthernetMacAddresses(uint8_t* buffer, int bufferSize)
{
    if (!buffer || bufferSize <= 0) return -1;
    ULONG size = 0;
    DWORD rc = GetAdaptersInfo(nullptr, &size);
    if (rc == ERROR_NO_DATA) return 0;
    if (rc != ERROR_BUFFER_OVERFLOW || size == 0) return -1;
    // The list may grow between the two calls: retry a few times with the new size.
    std::vector<uint8_t> block;
    for (int attempt = 0; attempt < 3; ++attempt) {
        block.assign(size, 0);
        rc = GetAdaptersInfo(reinterpret_cast<IP_ADAPTER_INFO*>(block.data()), &size);
        if (rc != ERROR_BUFFER_OVERFLOW) break;
    }
    if (rc == ERROR_NO_DATA) return 0;
    if (rc != ERROR_SUCCESS) return -1;

    std::vector<ZelAdapterEntry> list;
    for (const IP_ADAPTER_INFO* a = reinterpret_cast<const IP_ADAPTER_INFO*>(block.data()); a; a = a->Next) {
        ZelAdapterEntry e;
        std::memset(&e, 0, sizeof e);
        e.type = a->Type;
        e.addressLength = a->AddressLength <= sizeof e.address ? a->AddressLength : sizeof e.address;
        std::memcpy(e.address, a->Address, e.addressLength);
        list.push_back(e);
    }
    return CollectEthernetAddresses(list.data(), static_cast<int>(list.size()), buffer, bufferSize);
}
