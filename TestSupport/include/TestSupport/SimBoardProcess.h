#pragma once
// Runs the simulated board program for a test: starts it in a scratch folder
// with the given options, waits until its port is published, reads its event
// log and memory dumps, and stops it (SIGTERM, then wait). The test program
// must be declared with burn_test_uses_simboard(<target>) in CMake, which
// builds the board first and defines BURN_SIMBOARD_PATH.
//
//   TestSupport::SimBoardProcess board({"--fault", "drop:data:2"});
//   open board.Port() as the serial port ... then
//   EXPECT_TRUE(board.Violations().empty());
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#ifndef BURN_SIMBOARD_PATH
#error "declare the test program with burn_test_uses_simboard() in CMake"
#endif

#include "TestSupport/Files.h"
#include "TestSupport/Spawn.h"
#include "TestSupport/TempDir.h"

namespace TestSupport {

class SimBoardProcess {
public:
    // portName: the name of the board's port inside its scratch folder (a
    // test may want one with a blank).
    explicit SimBoardProcess(std::vector<std::string> options = {}, const std::string& portName = "board-port") {
        port_ = dir_.Path(portName);
        std::vector<std::string> args = {BURN_SIMBOARD_PATH, "--link", port_, "--log", LogPath(), "--dump-dir", DumpDir()};
        args.insert(args.end(), options.begin(), options.end());
        pid_ = Spawn(std::move(args));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!std::filesystem::is_symlink(port_)) {
            if (Exited()) throw std::runtime_error("simboard ended at start, status " + std::to_string(status_));
            if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error("simboard did not publish its port");
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    ~SimBoardProcess() { Stop(); }
    SimBoardProcess(const SimBoardProcess&) = delete;
    SimBoardProcess& operator=(const SimBoardProcess&) = delete;

    // The serial port name to open: the board's stable symlink.
    const std::string& Port() const { return port_; }
    std::string DumpDir() const { return dir_.Path("dump"); }
    std::string LogPath() const { return dir_.Path("board.jsonl"); }

    // Every event logged so far (complete lines only); to read one the host
    // caused, wait for it first (Await, WaitFor): the log is in order, so
    // every event before the awaited one is there too.
    std::vector<nlohmann::json> Events() const {
        std::vector<nlohmann::json> out;
        std::istringstream in(ReadString(LogPath()));
        std::string line;
        while (std::getline(in, line))
            if (!in.eof()) out.push_back(nlohmann::json::parse(line));
        return out;
    }
    // Those with this "event" name logged so far: for what has not happened.
    std::vector<nlohmann::json> Events(const std::string& event) const {
        std::vector<nlohmann::json> out;
        for (auto& e : Events())
            if (e.value("event", "") == event) out.push_back(std::move(e));
        return out;
    }
    std::vector<nlohmann::json> Violations() const { return Events("violation"); }

    // The events of this name once `count` of them are logged. The board logs
    // some events after the bytes the host reads (a banner, a reset after its
    // answer, a closed port), so a test reads an event through this, never
    // right after the bytes that precede it. After `wait`, a bound that only a
    // board or host that never gets there reaches, those logged so far.
    std::vector<nlohmann::json> Await(const std::string& event, std::size_t count = 1,
                                      std::chrono::milliseconds wait = std::chrono::seconds(60)) const {
        return Await(event, nlohmann::json::object(), count, wait);
    }
    // Those that also hold every one of `members`, e.g.
    // Await("command", {{"cmd", "disconnect"}}).
    std::vector<nlohmann::json> Await(const std::string& event, const nlohmann::json& members, std::size_t count = 1,
                                      std::chrono::milliseconds wait = std::chrono::seconds(60)) const {
        const auto deadline = std::chrono::steady_clock::now() + wait;
        for (;;) {
            std::vector<nlohmann::json> got;
            for (auto& e : Events(event))
                if (Holds(e, members)) got.push_back(std::move(e));
            if (got.size() >= count || std::chrono::steady_clock::now() > deadline) return got;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    // Whether `count` such events are logged (waiting as Await does).
    bool WaitFor(const std::string& event, std::size_t count = 1,
                 std::chrono::milliseconds wait = std::chrono::seconds(60)) const {
        return Await(event, count, wait).size() >= count;
    }
    bool WaitFor(const std::string& event, const nlohmann::json& members, std::size_t count = 1,
                 std::chrono::milliseconds wait = std::chrono::seconds(60)) const {
        return Await(event, members, count, wait).size() >= count;
    }

    // The bytes of a memory region as the board holds them (its dump file).
    std::vector<std::uint8_t> Region(const std::string& name) const {
        return ReadBytes(DumpDir() + "/" + name + ".bin");
    }

    // Resets the board to its boot ROM (memory is kept).
    void PowerCycle() { SignalAndWait(SIGUSR1, "power-cycle", "simboard did not reset"); }

    // Lets a board that holds (a hold fault fired: WaitFor("held")) send
    // what it held and go on; returns once it has.
    void Release() { SignalAndWait(SIGUSR2, "released", "simboard held on: was it holding?"); }

    // True once the program has ended (a vanish fault ends it by itself).
    bool Exited() {
        if (pid_ <= 0) return true;
        int st = 0;
        if (::waitpid(pid_, &st, WNOHANG) == pid_) {
            status_ = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
            pid_ = -1;
            return true;
        }
        return false;
    }

    // Stops the program and returns its exit status (-1 when killed by a
    // signal); later calls return the same.
    int Stop() {
        if (Exited()) return status_;
        ::kill(pid_, SIGTERM);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!Exited()) {
            if (std::chrono::steady_clock::now() > deadline) {
                ::kill(pid_, SIGKILL);
                int st = 0;
                ::waitpid(pid_, &st, 0);
                pid_ = -1;
                status_ = -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return status_;
    }

private:
    static bool Holds(const nlohmann::json& event, const nlohmann::json& members) {
        for (const auto& [key, value] : members.items())
            if (!event.contains(key) || event[key] != value) return false;
        return true;
    }

    void SignalAndWait(int sig, const std::string& event, const char* failure) {
        const std::size_t before = Events(event).size();
        if (pid_ > 0) ::kill(pid_, sig);
        if (!WaitFor(event, before + 1)) throw std::runtime_error(failure);
    }

    TempDir dir_;
    std::string port_;
    pid_t pid_ = -1;
    int status_ = -1;
};

} // namespace TestSupport
