// A desktop portal of the tests' own: a session bus (dbus-daemon with a
// configuration that activates nothing) in a folder of its own, and a
// stand-in for org.freedesktop.portal.Desktop served from a thread of the
// test, answering the appearance settings as a portal would: ReadOne, or
// only the older Read, with a value, a wrong type, or never; and the
// FileChooser's OpenFile, whose answer it holds until the test gives it.
#pragma once

#include <dbus/dbus.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <sys/types.h>
#include <thread>

namespace portal_test {

enum class Answer { ReadOne, OnlyRead, AString, Never };

struct Portal {
    Answer answer = Answer::ReadOne;
    dbus_uint32_t value = 0;
};

// A request's Response signal: code 0 with the file's file:// URI, or 1
// (cancelled) when the file is empty. The caller sends and frees it.
DBusMessage* ResponseSignal(const std::string& requestPath, const std::string& file);

// A dbus-daemon on a socket in a folder of its own; Address() is empty when
// it did not start.
class PrivateBus {
  public:
    PrivateBus();
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;
    const std::string& Address() const { return address_; }
    void Stop(); // the bus goes away: every connection to it drops

  private:
    std::string folder_;
    std::string address_;
    pid_t pid_ = -1;
};

// Serves org.freedesktop.portal.Desktop on the bus until it goes (its name
// leaves the bus then).
class StandInPortal {
  public:
    StandInPortal(const std::string& address, Portal portal);
    ~StandInPortal();
    StandInPortal(const StandInPortal&) = delete;
    StandInPortal& operator=(const StandInPortal&) = delete;
    bool Serving() const { return serving_.joinable(); }

    // OpenFile answers at once with its request's path (as the portal
    // makes it from the sender and handle_token); the request's Response
    // waits for Choose: the file's file:// URI, or cancelled when the path
    // is empty. Choose may be called from any thread, before or after the
    // question; it is sent soon after both.
    int FilesAsked() const { return filesAsked_; }
    std::string RequestPath() const;
    void Choose(const std::string& path);

  private:
    void Serve();
    void AnswerOpenFile(DBusMessage* call);
    void SendResponseWhenDue();
    Portal portal_;
    DBusConnection* bus_ = nullptr;
    std::thread serving_;
    std::atomic<bool> stop_{false};
    std::atomic<int> filesAsked_{0};
    mutable std::mutex mutex_; // guards the two below
    std::string requestPath_;
    std::optional<std::string> chosen_;
};

} // namespace portal_test
