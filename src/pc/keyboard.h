// The PC keyboard and its controller, as the program sees them: every byte
// the keyboard sends is latched in port 60h and raises interrupt 9.
//
// Keys going down and up (at a given cycle) become the scan code set 1
// bytes of keytable.h; all bytes of one key event are due at its cycle and
// are delivered one per interrupt, in order. Reading port 60h does not
// consume the byte, so a handler that chains to another lets it read the
// same byte.
//
// Typematic repeat, as a real keyboard does it at its power-on setting
// (typematic byte 2Bh): only the key pressed last repeats, sending its whole
// make sequence (E0 included) 500 ms after it went down and then 10.9 times
// a second, until it comes up. Releasing another key does not stop it; a
// new key going down takes the repeat over, and a key that does not repeat
// (Pause) going down ends it. When a repeat falls on the same cycle as a
// key event, the key event comes first and decides whether the repeat still
// happens.
//
// Key events must be given in non-decreasing cycles; one given earlier than
// the last is taken as due at the last one's cycle. A key can go down only
// while it is up and up only while it is down: a second key_down of a held
// key, or a key_up of a key that is up, sends nothing. Two key definitions
// with the same make bytes (kp7 and sc:47) are the same key.
#pragma once

#include "pc/clock.h"
#include "pc/keytable.h"

#include <array>
#include <cstdint>
#include <deque>
#include <vector>

namespace pc {

class Machine;

class Keyboard {
public:
    static constexpr Cycles kRepeatDelay = 596591;  // 500 ms
    static constexpr Cycles kRepeatPeriod = 109463; // 1/10.9 s

    void key_down(Cycles at, const KeyDef& k);
    void key_up(Cycles at, const KeyDef& k);
    // Whether the key is down once every event given so far has happened.
    bool is_down(const KeyDef& k) const;
    // Every key that is down goes up (in the order they went down), as
    // when the host loses the keyboard.
    void release_all(Cycles at);

    // Queues one raw byte, due at cycle `at` (with the same ordering rule
    // as key events). Raw bytes do not take part in the typematic repeat.
    void schedule_byte(Cycles at, std::uint8_t byte);

    Cycles next_due() const;
    // Latches the next byte in port 60h and raises interrupt 9.
    void deliver(Machine& m);

    std::uint8_t port60() const { return port60_; }

    // The last bytes latched in port 60h, oldest first, for a host
    // that shows them: at most kRecentBytes, fewer before that many have
    // been sent. Keeping them changes nothing the program sees.
    static constexpr std::size_t kRecentBytes = 16;
    struct RecentBytes {
        std::array<std::uint8_t, kRecentBytes> bytes{};
        std::size_t count = 0;
    };
    RecentBytes recent_bytes() const;

private:
    // What a key sends, as the keyboard keeps it.
    struct Key {
        std::uint8_t make[6] = {};
        std::uint8_t make_len = 0;
        std::uint8_t brk[4] = {};
        std::uint8_t brk_len = 0;
        bool repeats = false;
        bool same_as(const Key& other) const;
    };
    static Key key_of(const KeyDef& k);

    // The change to the typematic repeat that a key event makes when its
    // first byte goes out.
    enum class Typematic : std::uint8_t { None, Start, Stop, End };
    struct Pending {
        Cycles at;
        std::uint8_t byte;
        Typematic effect;
        Key key; // for Start and Stop
    };

    Cycles event_cycle(Cycles at);
    void send(Cycles at, const std::uint8_t* bytes, std::size_t n, Typematic effect, const Key& k);
    void take_effect(const Pending& p);

    std::deque<Pending> pending_;
    std::vector<Key> down_; // as the given events leave them, in the order they went down
    Cycles last_ = 0;
    bool repeating_ = false; // as delivery has reached
    Key repeat_key_;
    Cycles next_repeat_ = kNever;
    std::uint8_t port60_ = 0;
    std::array<std::uint8_t, kRecentBytes> recent_{}; // a ring, recent_next_ the oldest once full
    std::size_t recent_next_ = 0;
    std::uint64_t latched_ = 0; // bytes latched so far
};

} // namespace pc
