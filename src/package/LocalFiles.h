#pragma once
// The picture files of a run on the local file system. Paths are GBK texts like every text of
// the engine; the file system is reached with their UTF-8 form.

#include <string>
#include <string_view>

namespace package {

// `folder` + "/" + `name`; `name` alone when `folder` is empty, no second "/" when `folder`
// already ends with one.
std::string JoinPath(std::string_view folder, std::string_view name);

// The absolute form of a path (GBK), relative paths taken from the current directory.
std::string AbsolutePath(std::string_view path);

// The address of a local file or folder (absolute path, GBK): "file://" and the path, with a
// third "/" before a drive letter ("file:///D:/out/..."), so that the drive is never read as a
// host.
std::string FileAddress(std::string_view absolutePath);

// The message (GBK) that refuses a package path whose folder does not exist, so that a run
// never fetches what it could not write; empty when the folder is there.
std::string PackageFolderProblem(std::string_view packagePath);

// Creates one folder level; an existing folder or a failure is ignored.
void CreateFolder(std::string_view path);

// Removes a file; a file that is not there or cannot be removed is ignored.
void RemoveFile(std::string_view path);

// Creates or replaces the whole file in one step. False when it could not be written; the
// file is then left as it was.
bool WriteWholeFile(std::string_view path, std::string_view bytes);

} // namespace package
