// Montgomery modular exponentiation over 32-bit limbs, enough for 4096-bit keys.
#include "payload/image/rsa_public.h"

namespace norvale {
namespace {

using Limbs = std::vector<uint32_t>;

// Big-endian bytes to little-endian limbs of exactly `count` limbs; false when they do not fit.
bool ToLimbs(const uint8_t* bytes, size_t size, size_t count, Limbs* out) {
  out->assign(count, 0);
  for (size_t i = 0; i < size; ++i) {
    size_t bit_pos = (size - 1 - i) * 8;
    if (bytes[i] == 0) continue;
    if (bit_pos / 32 >= count) return false;
    (*out)[bit_pos / 32] |= uint32_t(bytes[i]) << (bit_pos % 32);
  }
  return true;
}

// a >= b for equal-length numbers.
bool GreaterOrEqual(const Limbs& a, const Limbs& b) {
  for (size_t i = a.size(); i-- > 0;) {
    if (a[i] != b[i]) return a[i] > b[i];
  }
  return true;
}

void SubtractInPlace(Limbs* a, const Limbs& b) {
  uint64_t borrow = 0;
  for (size_t i = 0; i < a->size(); ++i) {
    uint64_t d = uint64_t((*a)[i]) - b[i] - borrow;
    (*a)[i] = uint32_t(d);
    borrow = (d >> 63) & 1;
  }
}

class CMontgomery {
 public:
  explicit CMontgomery(const Limbs& n) : n_(n), size_(n.size()) {
    uint32_t inv = 1;  // Newton iteration for n[0]^-1 mod 2^32 (n is odd)
    for (int i = 0; i < 5; ++i) inv *= 2 - n_[0] * inv;
    n0inv_ = 0u - inv;
    // R^2 mod n by doubling 1 as often as R^2 has bits.
    r2_.assign(size_, 0);
    r2_[0] = 1;
    for (size_t i = 0; i < 64 * size_; ++i) {
      uint32_t carry = 0;
      for (size_t j = 0; j < size_; ++j) {
        uint32_t next = r2_[j] >> 31;
        r2_[j] = (r2_[j] << 1) | carry;
        carry = next;
      }
      if (carry || GreaterOrEqual(r2_, n_)) SubtractInPlace(&r2_, n_);
    }
  }

  // a * b * R^-1 mod n.
  Limbs Multiply(const Limbs& a, const Limbs& b) const {
    std::vector<uint32_t> t(size_ + 2, 0);
    for (size_t i = 0; i < size_; ++i) {
      uint64_t carry = 0;
      for (size_t j = 0; j < size_; ++j) {
        uint64_t v = uint64_t(t[j]) + uint64_t(a[j]) * b[i] + carry;
        t[j] = uint32_t(v);
        carry = v >> 32;
      }
      uint64_t v = uint64_t(t[size_]) + carry;
      t[size_] = uint32_t(v);
      t[size_ + 1] = uint32_t(v >> 32);
      uint32_t m = t[0] * n0inv_;
      carry = (uint64_t(t[0]) + uint64_t(m) * n_[0]) >> 32;
      for (size_t j = 1; j < size_; ++j) {
        uint64_t w = uint64_t(t[j]) + uint64_t(m) * n_[j] + carry;
        t[j - 1] = uint32_t(w);
        carry = w >> 32;
      }
      uint64_t w = uint64_t(t[size_]) + carry;
      t[size_ - 1] = uint32_t(w);
      t[size_] = t[size_ + 1] + uint32_t(w >> 32);
    }
    Limbs r(t.begin(), t.begin() + size_);
    if (t[size_] || GreaterOrEqual(r, n_)) SubtractInPlace(&r, n_);
    return r;
  }

  const Limbs& r2() const { return r2_; }

 private:
  const Limbs& n_;
  size_t size_;
  uint32_t n0inv_ = 0;
  Limbs r2_;
};

}  // namespace

bool RsaModExp(const uint8_t* base, size_t base_size, const uint8_t* exponent, size_t exponent_size,
               const uint8_t* modulus, size_t modulus_size, uint8_t* out) {
  if (modulus_size == 0 || (modulus[modulus_size - 1] & 1) == 0) return false;
  size_t count = (modulus_size + 3) / 4;
  Limbs n, x;
  if (!ToLimbs(modulus, modulus_size, count, &n) || !ToLimbs(base, base_size, count, &x)) return false;
  if (GreaterOrEqual(x, n)) return false;
  CMontgomery mont(n);
  Limbs one(count, 0);
  one[0] = 1;
  Limbs xm = mont.Multiply(x, mont.r2());
  Limbs acc = mont.Multiply(one, mont.r2());  // 1 in Montgomery form
  for (size_t i = 0; i < exponent_size; ++i) {
    for (int bit = 7; bit >= 0; --bit) {
      acc = mont.Multiply(acc, acc);
      if ((exponent[i] >> bit) & 1) acc = mont.Multiply(acc, xm);
    }
  }
  acc = mont.Multiply(acc, one);
  for (size_t i = 0; i < modulus_size; ++i) {
    size_t bit_pos = (modulus_size - 1 - i) * 8;
    out[i] = uint8_t(acc[bit_pos / 32] >> (bit_pos % 32));
  }
  return true;
}

bool RsaOpenSignature(const RsaPublicKeyView& key, const uint8_t* signature, size_t signature_size,
                      std::vector<uint8_t>* message) {
  message->clear();
  if (key.modulus_size < 11 || signature_size != key.modulus_size) return false;
  std::vector<uint8_t> block(key.modulus_size);
  if (!RsaModExp(signature, signature_size, key.exponent, key.exponent_size, key.modulus,
                 key.modulus_size, block.data()))
    return false;
  if (block[0] != 0x00 || block[1] != 0x01) return false;
  size_t pos = 2;
  while (pos < block.size() && block[pos] == 0xFF) ++pos;
  if (pos - 2 < 8 || pos >= block.size() || block[pos] != 0x00) return false;
  message->assign(block.begin() + pos + 1, block.end());
  return true;
}

}  // namespace norvale
