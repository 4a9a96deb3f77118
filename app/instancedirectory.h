#pragma once
// Where this user's copies of the program meet: the single-instance lock and
// the socket through which a second copy asks the first to come to the
// front. It is the user's runtime directory (XDG_RUNTIME_DIR) when that is a
// directory of this user's that nobody else may enter (mode 0700), as the
// desktop makes it; without one, a directory "tessalink-<user id>" of the
// same kind in the temporary directory, made when missing. A directory that
// another user owns or may enter is never used: then there is none, and the
// reason is given.

#include <QString>

QString instanceDirectory(QString *problem = nullptr);
