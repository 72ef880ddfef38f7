#pragma once

#include <QString>

#include <sys/types.h>

namespace engine {

// Files in the Data folder are shared by every member of the team, and any member may have put
// something else at their paths. These open them without following a symbolic link, accept only
// regular files and never make anything writable for others or set-id.

// What a new file in folder gets: read and write for its owner, and as much of both as the folder
// gives its group.
mode_t sharedFileMode(const QString& folder);
// What a new folder inside parent gets: everything for its owner, the parent's group rights and
// set-group-id (so files keep the team's group), the parent's read and search rights for others.
mode_t sharedFolderMode(const QString& parent);

struct SharedFile {
    int fd = -1;
    bool created = false;
    dev_t device = 0;
    ino_t inode = 0;
};

// Opens path for reading and writing, creating it (and only then setting its permissions) when
// create is set and nothing is there. On failure the result's fd is -1 and error says why,
// naming the file as what ("lock file", "database file") and the program that refuses it.
SharedFile openSharedFile(const QString& path, bool create, const QString& what, const QString& program,
                          QString* error);

// Whether path is missing (true, with exists false) or a regular file not reached through a
// symbolic link (true, with its identity); false with a message otherwise.
bool checkSharedFile(const QString& path, const QString& what, const QString& program, bool* exists,
                     SharedFile* identity, QString* error);

} // namespace engine
