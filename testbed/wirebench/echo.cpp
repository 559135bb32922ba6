// dovi_echo: the raw peer of the round-trip benchmark. Listens on 127.0.0.1 (port written to the
// --port-file), takes one connection and answers each round: the round's first 8 bytes say how
// many bytes it has (n, the 8 included) and how many to send back (m); after reading all n it
// writes m bytes. A round of n = 0 ends it. Nothing is logged per round.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

bool ReadAll(int fd, uint8_t* p, size_t n)
{
    while (n > 0) {
        const ssize_t got = read(fd, p, n);
        if (got <= 0) return false;
        p += got;
        n -= size_t(got);
    }
    return true;
}

bool WriteAll(int fd, const uint8_t* p, size_t n)
{
    while (n > 0) {
        const ssize_t put = write(fd, p, n);
        if (put <= 0) return false;
        p += put;
        n -= size_t(put);
    }
    return true;
}

uint32_t Word(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string portFile;
    int maxSeconds = 120;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--port-file")) portFile = argv[i + 1];
        else if (!std::strcmp(argv[i], "--max-seconds")) maxSeconds = std::atoi(argv[i + 1]);
    }
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(listener, 1) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        std::perror("dovi_echo");
        return 1;
    }
    if (FILE* f = std::fopen(portFile.c_str(), "w")) {
        std::fprintf(f, "%d\n", ntohs(a.sin_port));
        std::fclose(f);
    }
    pollfd p{listener, POLLIN, 0};
    if (poll(&p, 1, maxSeconds * 1000) != 1) return 2;
    const int fd = accept(listener, nullptr, nullptr);
    if (fd < 0) return 3;
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    std::vector<uint8_t> buffer(1 << 20);
    for (;;) {
        uint8_t head[8];
        if (!ReadAll(fd, head, 8)) break;
        const uint32_t n = Word(head), m = Word(head + 4);
        if (n < 8 || n - 8 > buffer.size() || m > buffer.size()) break;
        if (!ReadAll(fd, buffer.data(), n - 8) || !WriteAll(fd, buffer.data(), m)) break;
    }
    close(fd);
    close(listener);
    return 0;
}
