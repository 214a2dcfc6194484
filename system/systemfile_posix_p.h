// SPDX-FileCopyrightText: The lork developers
// SPDX-License-Identifier: GPL-3.0-or-later
// What the game's files on Linux and in a web browser share (systemfile_posix.cpp): both
// have a POSIX C library, and only their own files (systemfile_linux.cpp,
// systemfile_web.cpp) differ. Of no use outside the system layer.
#pragma once

#include "systemfile.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <optional>

#include <sys/stat.h>
#include <sys/types.h>

namespace lork::posix {

// A path the game hands in, as the bytes the system gave it.
QByteArray native(const QString &path);
// A name the system gives back, as the game's text, every byte kept.
QString fromNative(const QByteArray &bytes);

// Decodes UTF-8 and hands each byte that is no part of it to escape.
QString decoded(QByteArrayView bytes, void (*escape)(QString &text, unsigned char byte));

// The system's own words for strerror()'s text, in the locale's encoding: each of the two
// systems' own files says what that encoding is.
QString systemWords(const char *words);

// The failure errno stands for now.
std::optional<SystemError> lastError();

// The game's own refusal of what stands at a path, by its type.
std::optional<SystemError> refusalOf(mode_t mode);

// What was opened as handle, in opened; or why the game will not use it: the failure to
// look at it, or its refusal by type.
std::optional<SystemError> refusalOfOpened(int handle, struct stat &opened);

// The refusal of an opened file that has other names (hard links) besides its own: a write
// into it would change what they hold too.
std::optional<SystemError> refusalOfOtherNames(const struct stat &opened);

// What an open with O_NOFOLLOW of name gave, handle, or -1 and the errno code: its failure
// (a link for what is a link, where the system says only "too many links"), or the game's
// refusal by type of what it opened, which is then closed; else what it opened, in opened.
std::optional<SystemError> refusalOfNoFollowOpen(int handle, int code, const QByteArray &name,
                                                 struct stat &opened);

int descriptor(std::intptr_t handle);

// Why the link that info describes (from lstat) is not followed: it is another user's.
// Each of the two systems' own files says whose links are the player's.
std::optional<SystemError> refusalOfLink(const struct stat &info);

// The folder that holds path, as bytes ("." for a name alone, "/" for one in the root).
QByteArray folderBytes(const QByteArray &path);

// The working folder as the system names it now; empty where it cannot (a deleted one).
QByteArray workingFolder();

} // namespace lork::posix
