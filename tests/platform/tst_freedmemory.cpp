// What the program frees goes back to the system: the heap's free pages
// when asked, large blocks as each is freed.
#include "platform/FreedMemory.h"

#include <QFile>
#include <QTest>

#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <unistd.h>
#include <vector>

class TestFreedMemory : public QObject
{
    Q_OBJECT

private slots:
    // First, on a heap with no free room yet: a heap with room serves
    // large blocks from it whatever the setting.
    void largeBlocksKeepPagesOfTheirOwn();
    void freedHeapGoesBackWhenAsked();
};

namespace {

// Bytes the C library holds in blocks of their own pages.
size_t mappedBytes()
{
    return mallinfo2().hblkhd;
}

// Bytes of the process in memory.
qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    return statm.readAll().split(' ').value(1).toLongLong() * ::sysconf(_SC_PAGESIZE);
}

// A block the program uses (one it never used, the compiler may leave out).
void *volatile lastBlock = nullptr;

void *allocate(size_t bytes)
{
    lastBlock = std::malloc(bytes);
    if (lastBlock)
        std::memset(lastBlock, 1, bytes);
    return lastBlock;
}

} // namespace

void TestFreedMemory::largeBlocksKeepPagesOfTheirOwn()
{
    platform::keepLargeBlocksMapped();
    // A window's picture buffer, freed as the window manager resized the
    // window, would otherwise make the C library keep every smaller block
    // (a picture, a glyph cache) in its heap from then on.
    constexpr size_t first = 3 * 1024 * 1024, second = 1024 * 1024;
    void *buffer = allocate(first);
    QVERIFY(buffer);
    std::free(buffer);
    const size_t before = mappedBytes();
    buffer = allocate(second);
    QVERIFY(buffer);
    QVERIFY2(mappedBytes() >= before + second, "the smaller block came from the heap");
    std::free(buffer);
    QCOMPARE(mappedBytes(), before);
}

void TestFreedMemory::freedHeapGoesBackWhenAsked()
{
    // Blocks small enough for the heap, each freed between two still in
    // use: the C library keeps their pages (no free room at the heap's top
    // for it to trim by itself).
    constexpr size_t blocks = 64, blockBytes = 64 * 1024;
    std::vector<void *> freed, kept;
    for (size_t i = 0; i < blocks; ++i) {
        freed.push_back(allocate(blockBytes));
        kept.push_back(allocate(64));
    }
    for (void *block : freed)
        std::free(block);
    const qint64 before = residentBytes();
    QVERIFY(before > 0);
    platform::returnFreedMemory();
    const qint64 after = residentBytes();
    QVERIFY2(before - after >= qint64(blocks * blockBytes) * 3 / 4,
             qPrintable(QStringLiteral("%1 KB of %2 KB went back").arg((before - after) / 1024).arg(blocks * blockBytes / 1024)));
    for (void *block : kept)
        std::free(block);
}

QTEST_APPLESS_MAIN(TestFreedMemory)
#include "tst_freedmemory.moc"
