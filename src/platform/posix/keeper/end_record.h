// How a keeper records the end of the process it waits for, so that any
// later program of the same user finds it: a file named by the process's id
// and start time, which no later process shares, that holds its exit code.
// The C library only: the keeper includes this and links nothing else.
#pragma once

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace orvane::platform::posix::end_record {

// The keeper's program file, beside our executable, and so its process name.
inline constexpr char KEEPER_NAME[] = "orvane-keeper";
// The descriptor on which the keeper reports the process it started:
// "{pid} {start time}\n", or "error {errno}\n" when it could not start it.
inline constexpr int REPORT_FD = 3;

// Who started a process, and when: its start time is in clock ticks after boot.
struct ProcessStart {
  pid_t parent = 0;
  unsigned long long start_time = 0;
};

// Parses the text of /proc/PID/stat: "PID (COMM) STATE PPID ... STARTTIME ...",
// STARTTIME being field 22. COMM may hold spaces and ')', so fields are counted
// from the last ')'. False when the text is not in that shape.
inline bool parse_start(const char* stat, ProcessStart& start) {
  const char* comm_end = strrchr(stat, ')');
  if (comm_end == nullptr || comm_end[1] != ' ' || comm_end[2] == '\0' || comm_end[3] != ' ') return false;
  const char* field = comm_end + 4;  // PPID, field 4, after the one letter of STATE
  for (int number = 4; number <= 22; ++number) {
    char* end = nullptr;
    errno = 0;
    // Some fields may be negative (priority, nice): strtoull takes the sign, and only 4 and 22 are kept.
    const unsigned long long value = strtoull(field, &end, 10);
    if (end == field || errno != 0) return false;
    if (number < 22 && *end != ' ') return false;
    if (number == 4) start.parent = static_cast<pid_t>(value);
    if (number == 22) start.start_time = value;
    field = end + 1;
  }
  return true;
}

// The start of process `pid` as /proc tells it now; false when it has gone.
inline bool read_start(pid_t pid, ProcessStart& start) {
  char path[32];
  snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char text[1024];
  const ssize_t length = read(fd, text, sizeof text - 1);
  close(fd);
  if (length <= 0) return false;
  text[length] = '\0';
  return parse_start(text, start);
}

// Room for a record's file name and its NUL.
inline constexpr size_t NAME_SIZE = 48;

// The record's file name for the process `pid` that started at `start_time`.
inline void record_name(char (&name)[NAME_SIZE], pid_t pid, unsigned long long start_time) {
  snprintf(name, sizeof name, "engine-%d-%llu.end", static_cast<int>(pid), start_time);
}

// Opens the directory of records, making it first when asked; -1 unless it is
// a directory (not a link) of ours that nobody else may enter, so that no
// other user can plant or read a record.
inline int open_directory(const char* path, bool create) {
  if (create && mkdir(path, 0700) != 0 && errno != EEXIST) return -1;
  const int fd = open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat info {};
  if (fstat(fd, &info) != 0 || info.st_uid != geteuid() || (info.st_mode & 077) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Writes `code` as the record `name` in `directory`, whole or not at all: a
// reader never sees half a record.
inline bool write_record(int directory, const char* name, int code) {
  char temporary[NAME_SIZE + 8];
  snprintf(temporary, sizeof temporary, ".%s.tmp", name);
  unlinkat(directory, temporary, 0);  // left by a keeper that died while writing
  const int fd = openat(directory, temporary, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  char text[16];
  const int length = snprintf(text, sizeof text, "%d\n", code);
  const bool written = write(fd, text, static_cast<size_t>(length)) == length;
  close(fd);
  if (written && renameat(directory, temporary, directory, name) == 0) return true;
  unlinkat(directory, temporary, 0);
  return false;
}

// Reads the record `name` in `directory` and removes it, so that each end is
// told once; false when there is none or it is not a record.
inline bool take_record(int directory, const char* name, int& code) {
  const int fd = openat(directory, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  char text[16];
  const ssize_t length = read(fd, text, sizeof text - 1);
  close(fd);
  unlinkat(directory, name, 0);
  if (length < 2 || text[length - 1] != '\n') return false;
  text[length - 1] = '\0';
  char* end = nullptr;
  errno = 0;
  const long value = strtol(text, &end, 10);
  if (*end != '\0' || errno != 0 || value < 0 || value > 255) return false;
  code = static_cast<int>(value);
  return true;
}

}  // namespace orvane::platform::posix::end_record
