#include "diag/term.h"

#include "diag/text_format.h"

#include <cstdarg>

namespace selvane {

TermQueue term_queue;

namespace {

int next(int pos) {
    return pos + 1 == TERM_RING_SIZE ? 0 : pos + 1;
}

// Makes room for one character by dropping the oldest unread line, or, when
// the ring holds a single unfinished line, its oldest character.
void drop_oldest(TermQueue& q) {
    if (q.term_lines == 0) {
        q.term_rd = next(q.term_rd);
        return;
    }
    while (q.term_rd != q.term_wr) {
        char c = q.term_ring[q.term_rd];
        q.term_rd = next(q.term_rd);
        if (c == '\n') {
            --q.term_lines;
            return;
        }
    }
}

void store(TermQueue& q, char c) {
    if (next(q.term_wr) == q.term_rd) drop_oldest(q);
    if (c == '\n') ++q.term_lines;
    q.term_ring[q.term_wr] = c;
    q.term_wr = next(q.term_wr);
}

void reset(TermQueue& q, bool started) {
    std::lock_guard lock(q.term_lock);
    q.term_wr = q.term_rd = q.term_lines = 0;
    q.started = started;
}

} // namespace

void term_start() {
    reset(term_queue, true);
}

void term_stop() {
    reset(term_queue, false);
}

void term_printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    term_vprintf(format, args);
    va_end(args);
}

void term_vprintf(const char* format, va_list args) {
    char text[TERM_FORMAT_SIZE];
    int n = vformat_into(text, sizeof text, format, args);
    std::lock_guard lock(term_queue.term_lock);
    for (int i = 0; i < n; ++i)
        if (text[i] != '\r') store(term_queue, text[i]);
}

int term_getline(char* buf, int max) {
    TermQueue& q = term_queue;
    int count = 0;
    {
        std::lock_guard lock(q.term_lock);
        if (q.started && q.term_lines > 0) {
            while (count < max && q.term_rd != q.term_wr) {
                char c = q.term_ring[q.term_rd];
                q.term_rd = next(q.term_rd);
                if (c == '\n') {
                    --q.term_lines;
                    break;
                }
                buf[count++] = c;
            }
        }
    }
    buf[count] = '\0';
    return count;
}

bool term_has_line() {
    std::lock_guard lock(term_queue.term_lock);
    return term_queue.started && term_queue.term_lines > 0;
}

} // namespace selvane
