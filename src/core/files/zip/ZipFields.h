/*
 * Reads little-endian integers from a byte view it does not own, and throws ZipError instead of
 * reading past the end; the bytes must outlive the Fields object.
 */
#pragma once

#include "files/zip/ZipError.h"

#include <cstdint>
#include <string_view>

namespace kelvo::zip {

// Little-endian fields of a record already in memory, checked against its length.
class Fields {
public:
    explicit Fields(std::string_view data) : data_(data) {}
    // Bytes 0x50 0x4b give 0x4b50; each wider read is built from two narrower ones.
    uint16_t U16(size_t at) const { return static_cast<uint16_t>(Byte(at) | Byte(at + 1) << 8); }
    uint32_t U32(size_t at) const { return U16(at) | static_cast<uint32_t>(U16(at + 2)) << 16; }
    uint64_t U64(size_t at) const { return U32(at) | static_cast<uint64_t>(U32(at + 4)) << 32; }
    std::string_view Slice(size_t at, size_t size) const {
        // Written as a subtraction so that at plus size cannot overflow.
        if (at > data_.size() || size > data_.size() - at)
            throw ZipError("The archive is damaged: a record ends early");
        return data_.substr(at, size);
    }

private:
    uint32_t Byte(size_t at) const {
        if (at >= data_.size())
            throw ZipError("The archive is damaged: a record ends early");
        return static_cast<unsigned char>(data_[at]);
    }
    std::string_view data_;
};

} // namespace kelvo::zip
