#include "sim/sim_node.h"

#include "bus/bus_telegrams.h"
#include "sim/sim_telegram.h"

#include <algorithm>
#include <stdexcept>

namespace selvane::sim {

SimNode::SimNode(const SimNodeConfig& config)
    : registers_(initial_registers(config)), raw_(config.raw), silent_after_(config.silent_after) {
    for (const auto& entry : raw_)
        if (entry.size() > RAW_SIZE) throw std::invalid_argument("raw entry longer than 8 bytes");
}

bool SimNode::pulls() const {
    return phase_ == Phase::Reply && !reply_[reply_pos_];
}

void SimNode::observe(bool host_one, bool line_one) {
    switch (phase_) {
    case Phase::Idle:
        // Every request starts with a 0 (kinds are below 128); ones between
        // telegrams are idle line.
        if (!line_one) {
            phase_ = Phase::Request;
            request_.clear();
            shift_bits_ = 0;
            take_request_bit(false);
        }
        break;
    case Phase::Request: take_request_bit(line_one); break;
    case Phase::Reply:
        // A host that sends a 0 where a read slot belongs has given up on
        // this reply; whatever follows is no longer in step with us.
        if (!host_one) {
            become_lost();
        } else if (++reply_pos_ == reply_.size()) {
            phase_ = Phase::Idle;
        }
        break;
    case Phase::Lost:
        ones_ = line_one ? ones_ + 1 : 0;
        if (ones_ >= RESYNC_ONES) phase_ = Phase::Idle;
        break;
    }
}

void SimNode::take_request_bit(bool one) {
    shift_ = static_cast<uint8_t>(shift_ << 1 | one);
    if (++shift_bits_ < 8) return;
    request_.push_back(shift_);
    shift_ = 0;
    shift_bits_ = 0;
    int size = request_size(request_.front());
    if (size == 0) {
        become_lost();
    } else if (static_cast<int>(request_.size()) == size) {
        if (request_crc_matches(request_))
            act_on_request();
        else
            become_lost();
    }
}

void SimNode::act_on_request() {
    phase_ = Phase::Idle;
    uint8_t kind = request_[0];
    uint16_t adr = request_field16(request_, 1);
    switch (kind) {
    case BUS_KIND_READ2:
    case BUS_KIND_READ8:
    case BUS_KIND_READ4: {
        int size = bus_read_length(kind);
        answer_read(adr, size, measurement(size));
        break;
    }
    case BUS_KIND_READ_REG:
        answer_read(adr, 1, {registers_.get(request_field16(request_, 3))});
        break;
    case BUS_KIND_SEARCH:
        // The first value (offset 1) means nothing to a node.
        answer_search(request_field16(request_, 3), request_field16(request_, 5));
        break;
    case BUS_KIND_TRIGGER:
    case BUS_KIND_TRIGGER_VALUE: trigger(adr); break;
    case BUS_KIND_WRITE_REG: write_register(adr, request_field16(request_, 3), request_[5]); break;
    default: break; // the no-op
    }
}

void SimNode::answer_read(uint16_t adr, int data_size, const std::vector<uint8_t>& data) {
    if (answers(adr)) {
        send(reply_bits(data));
    } else {
        // Count the other node's reply slots, so the next telegram finds us idle.
        send(std::vector<bool>((data_size + 2) * 8, true));
    }
}

void SimNode::answer_search(uint16_t lower, uint16_t upper) {
    bool inside = !silent() && lower <= address() && address() <= upper;
    send({!inside});
}

void SimNode::trigger(uint16_t adr) {
    if (silent() || (adr != 0 && adr != address()) || raw_.empty()) return;
    current_ = triggers_ % raw_.size();
    ++triggers_;
}

void SimNode::write_register(uint16_t adr, uint16_t reg, uint8_t value) {
    if (!answers(adr)) return;
    registers_.set(reg, value);
    // A new low address byte puts the node at the temporary address
    // 0xFF00 + low until the high byte follows; the registers always show
    // the address the node answers at.
    if (reg == REG_ADR_LOW) registers_.set(REG_ADR_HIGH, 0xFF);
}

bool SimNode::answers(uint16_t adr) {
    if (adr != address() || silent()) return false;
    ++answered_;
    return true;
}

std::vector<uint8_t> SimNode::measurement(int size) const {
    std::vector<uint8_t> data(size, REG_ERASED);
    if (raw_.empty()) return data;
    const auto& entry = raw_[current_];
    for (size_t i = 0; i < entry.size() && i < data.size(); ++i) data[i] = entry[i];
    apply_count_offsets(data);
    return data;
}

// The old temperature nodes correct their counts themselves: each count
// gets the offset count stored for it (bytes 0-1 and 2-3 of the
// coefficients, little-endian), unless that offset is erased.
void SimNode::apply_count_offsets(std::vector<uint8_t>& data) const {
    const uint16_t type = registers_.get16(REG_TYPE_LOW);
    const int counts = type == 0x0100 ? 1 : type == 0x0101 ? 2 : 0;
    for (int k = 0; k < counts && 2 * k + 1 < static_cast<int>(data.size()); ++k) {
        const uint16_t stored = registers_.get16(REG_COEFF + 2 * k);
        const int count = data[2 * k] | data[2 * k + 1] << 8;
        if (stored == 0xFFFF || count == 0xFFFF) continue; // no offset; a read error stays one
        const int corrected = std::clamp(count + static_cast<int16_t>(stored), 0, 0xFFFE);
        data[2 * k] = static_cast<uint8_t>(corrected);
        data[2 * k + 1] = static_cast<uint8_t>(corrected >> 8);
    }
}

void SimNode::send(std::vector<bool> bits) {
    reply_ = std::move(bits);
    reply_pos_ = 0;
    phase_ = Phase::Reply;
}

void SimNode::become_lost() {
    phase_ = Phase::Lost;
    ones_ = 0;
}

} // namespace selvane::sim
