// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The board file: sixteen lines, line N the state of handle N, "1" standing or "2" lying,
// each ended by CR LF. It carries the board from one move to the next.
#pragma once

#include "gameerror.h"
#include "handleboard.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace lork {

class BoardFile
{
public:
    explicit BoardFile(QString path);

    const QString &path() const { return m_path; }

    // Fills board only when the whole file is a good board; otherwise board is untouched and
    // the error says which line holds what.
    [[nodiscard]] std::optional<GameError> read(Board &board) const;

    // Replaces the file in one step: after a failure the old file is still there as it was,
    // and the error names the file and the reason. Only nothing or a board is replaced: a
    // file the player may not write, anything that is no regular file, a file that holds
    // no board (GameError::Kind::NotABoard) and anything behind another user's link stay
    // as they are.
    [[nodiscard]] std::optional<GameError> write(const Board &board) const;

    // Why write() would not replace what stands where the board is saved, looked at
    // without writing anything; target is where the save would go (see resolveLinks()).
    [[nodiscard]] std::optional<GameError> refusalToReplace(QString &target) const;

    // The 48 bytes that write() puts on disk.
    static QByteArray encode(const Board &board);

    // Checks the start of a board file. The reader never hands it more than
    // kMaxBytesRead bytes, and nothing past the sixteenth line matters.
    // Returns the reason for refusing it, or nothing when board has been filled.
    static std::optional<QString> parse(const QByteArray &head, Board &board);

    // Removes what killed saves left beside the board file (see kSavingInfix), and no
    // other file. Only one copy of the game saves in a folder, the one that claimed it, so
    // a leftover can only come from before its claim: it is called once, when the claim is
    // taken, not at every save.
    void removeLeftovers() const;

    // A save writes the new board into a file beside the board file (beside the file it
    // links to, if it is a link), named after it with kSavingInfix and kSavingSuffixLength
    // letters or digits ("code.dat.saving-x7Ab2Q"), and renames that over the board file.
    // One killed before the rename leaves the file behind, for removeLeftovers().
    static constexpr char kSavingInfix[] = ".saving-";
    static constexpr int kSavingSuffixLength = 6;

    // Sixteen lines of at most kMaxLineLength characters and their line ends.
    static constexpr int kMaxLineLength = 32;
    static constexpr int kMaxBytesRead = kHandleCount * (kMaxLineLength + 2);

private:
    // The same, and whether a file stands there to be replaced.
    [[nodiscard]] std::optional<GameError> refusalToReplace(QString &target,
                                                            bool &oldBoardThere) const;

    QString m_path;
};

} // namespace lork
