// A desktop portal of the tests' own: a session bus (dbus-daemon with a
// configuration that activates nothing) in a folder of its own, and a
// stand-in for org.freedesktop.portal.Desktop served from a thread of the
// test, answering the appearance settings as a portal would: ReadOne, or
// only the older Read, with a value, a wrong type, or never.
#pragma once

#include <dbus/dbus.h>

#include <atomic>
#include <string>
#include <sys/types.h>
#include <thread>

namespace portal_test {

enum class Answer { ReadOne, OnlyRead, AString, Never };

struct Portal {
    Answer answer = Answer::ReadOne;
    dbus_uint32_t value = 0;
};

// A dbus-daemon on a socket in a folder of its own; Address() is empty when
// it did not start.
class PrivateBus {
  public:
    PrivateBus();
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;
    const std::string& Address() const { return address_; }

  private:
    std::string folder_;
    std::string address_;
    pid_t pid_ = -1;
};

// Serves org.freedesktop.portal.Desktop on the bus until it goes.
class StandInPortal {
  public:
    StandInPortal(const std::string& address, Portal portal);
    ~StandInPortal();
    StandInPortal(const StandInPortal&) = delete;
    StandInPortal& operator=(const StandInPortal&) = delete;
    bool Serving() const { return serving_.joinable(); }

  private:
    void Serve();
    Portal portal_;
    DBusConnection* bus_ = nullptr;
    std::thread serving_;
    std::atomic<bool> stop_{false};
};

} // namespace portal_test
