#pragma once

// The terminal queue: bus jobs write text lines into a character ring, the
// main window takes complete lines out of it on a timer. Writers never wait.

#include <cstdarg>
#include <mutex>

namespace selvane {

constexpr int TERM_RING_SIZE = 10000;
// A formatted message is cut to this size less one character.
constexpr int TERM_FORMAT_SIZE = 352;

struct TermQueue {
    char term_ring[TERM_RING_SIZE];
    int term_wr = 0;    // where the next character is stored
    int term_rd = 0;    // next character to take; equal to term_wr when empty
    int term_lines = 0; // newline characters in the ring not yet taken
    bool started = false;
    std::mutex term_lock; // guards everything above; held only while characters are copied
};

extern TermQueue term_queue;

// Called by the engine start and stop: empties the queue and opens or closes it.
void term_start();
void term_stop();

// Appends formatted text; carriage returns are dropped. When the ring is full,
// the oldest whole lines make room, so term_lines always counts the newlines
// in the ring.
void term_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void term_vprintf(const char* format, va_list args) __attribute__((format(printf, 1, 0)));

// Copies up to max characters of the oldest complete line into buf (which
// must hold max + 1), ends them with a zero byte and returns their number.
// A line longer than max comes out in pieces; an empty line returns 0.
int term_getline(char* buf, int max);
// Whether a complete line waits in the queue.
bool term_has_line();

} // namespace selvane
