#include "QHRandomUuid.h"

#include <QRandomGenerator>

#include <array>
#include <cerrno>

#include <sys/random.h>

namespace QHRandomUuid {

namespace {

// 256 identities per read of the system's random source.
constexpr qsizetype kWordsPerUuid = 4;
constexpr qsizetype kBlockWords = 256 * kWordsPerUuid;

struct Block {
    std::array<quint32, kBlockWords> words {};
    qsizetype next = kBlockWords;
};

// The kernel's random source read directly: Qt's system generator draws each word from the
// processor's random instruction, which costs far more per word than one read of a block.
void fill(quint32 *words, qsizetype count)
{
    auto *bytes = reinterpret_cast<char *>(words);
    const size_t wanted = size_t(count) * sizeof(quint32);
    size_t got = 0;
    while (got < wanted) {
        const ssize_t n = getrandom(bytes + got, wanted - got, 0);
        if (n <= 0) {
            if (n < 0 && errno == EINTR)
                continue;
            // No kernel source: the words left come from Qt's system generator.
            QRandomGenerator::system()->fillRange(
                words + got / sizeof(quint32), count - qsizetype(got / sizeof(quint32)));
            return;
        }
        got += size_t(n);
    }
}

Block &threadBlock()
{
    thread_local Block block;
    return block;
}

} // namespace

void fillBytes(uchar *bytes, qsizetype count)
{
    Block &block = threadBlock();
    while (count > 0) {
        if (block.next >= kBlockWords) {
            fill(block.words.data(), block.words.size());
            block.next = 0;
        }
        const quint32 word = block.words[size_t(block.next++)];
        for (int at = 0; at < 4 && count > 0; ++at, --count)
            *bytes++ = uchar(word >> (8 * at));
    }
}

QUuid make()
{
    Block &block = threadBlock();
    if (block.next + kWordsPerUuid > kBlockWords) {
        fill(block.words.data(), block.words.size());
        block.next = 0;
    }
    const quint32 *w = block.words.data() + block.next;
    block.next += kWordsPerUuid;
    // The variant (RFC 4122) and version (random) bits set as QUuid::createUuid() sets them.
    const auto byte = [](quint32 word, int at) { return uchar(word >> (8 * at)); };
    return QUuid(w[0], ushort(w[1]), ushort(((w[1] >> 16) & 0x0FFF) | 0x4000), uchar((byte(w[2], 0) & 0x3F) | 0x80),
        byte(w[2], 1), byte(w[2], 2), byte(w[2], 3), byte(w[3], 0), byte(w[3], 1), byte(w[3], 2), byte(w[3], 3));
}

} // namespace QHRandomUuid
