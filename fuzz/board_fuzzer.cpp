// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzzes the board file reader. Any bytes are either refused with a reason, leaving the
// board untouched, or accepted as sixteen handles of "1" or "2"; an accepted board, encoded
// and parsed again, and written to a file and read back, is the same board. The same bytes
// read from a file give what parsing the reader's share of them gives.
#include "boardfile.h"
#include "handleboard.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>

using namespace lork;

namespace {

[[noreturn]] void fail(const char *what, const QByteArray &input)
{
    std::fprintf(stderr, "board_fuzzer: %s (input %s)\n", what, input.toHex().constData());
    std::abort();
}

// The board a parse starts from, to see that a refusal leaves it alone.
Board sentinel()
{
    return openingPattern();
}

// One folder for the whole run, on a tmpfs when there is one, since every write fsyncs.
const QString &folder()
{
    static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists()
                                 ? QStringLiteral("/dev/shm/lork-fuzz-XXXXXX")
                                 : QDir::tempPath() + QStringLiteral("/lork-fuzz-XXXXXX"));
    static const QString path = dir.path();
    if (!dir.isValid()) {
        std::fprintf(stderr, "board_fuzzer: no temporary folder\n");
        std::abort();
    }
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));

    Board parsed = sentinel();
    const std::optional<QString> refusal = BoardFile::parse(input, parsed);
    if (refusal) {
        if (refusal->isEmpty())
            fail("refused without a reason", input);
        if (parsed != sentinel())
            fail("a refusal changed the board", input);
    } else {
        const QByteArray encoded = BoardFile::encode(parsed);
        if (encoded.size() != 48)
            fail("an accepted board does not encode to 48 bytes", input);
        Board again = sentinel();
        if (BoardFile::parse(encoded, again) || again != parsed)
            fail("encode then parse gives another board", input);
    }

    // The file path: the reader reads at most kMaxBytesRead bytes of the file.
    const BoardFile file(folder() + QStringLiteral("/code.dat"));
    {
        QFile raw(file.path());
        if (!raw.open(QIODevice::WriteOnly | QIODevice::Truncate) || raw.write(input) != input.size())
            fail("cannot write the input file", input);
    }
    Board share = sentinel();
    const std::optional<QString> shareRefusal =
        BoardFile::parse(input.left(BoardFile::kMaxBytesRead), share);
    Board read = sentinel();
    const std::optional<GameError> readError = file.read(read);
    // Nothing past the reader's share of the bytes changes what they say.
    if (shareRefusal != refusal || share != parsed)
        fail("the reader's share of the bytes and the whole of them disagree", input);
    if (bool(readError) != bool(shareRefusal))
        fail("reading the file and parsing its start disagree", input);
    if (readError) {
        if (readError->kind != GameError::Kind::BoardMalformed || readError->reason != *shareRefusal
            || readError->message().isEmpty())
            fail("the reader's error is not the parser's reason", input);
        if (read != sentinel())
            fail("a refused file changed the board", input);
        return 0;
    }
    if (read != share)
        fail("reading the file gives another board than parsing it", input);

    // Round trip: the accepted board, saved and read back, is the same board.
    if (const auto error = file.write(read))
        fail(qPrintable(QStringLiteral("cannot save an accepted board: ") + error->message()), input);
    {
        QFile saved(file.path());
        if (!saved.open(QIODevice::ReadOnly) || saved.readAll() != BoardFile::encode(read))
            fail("the saved file is not the encoded board", input);
    }
    Board back = sentinel();
    if (file.read(back) || back != read)
        fail("an accepted board, saved and read back, is another board", input);
    return 0;
}
