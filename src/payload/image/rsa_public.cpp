// Montgomery modular exponentiation over 32-bit limbs, enough for 4096-bit keys.
#include "payload/image/rsa_public.h"

#include <algorithm>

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
  explicit CMontgomery(const Limbs& n) : n_(n), size_(n.size()), scratch_(n.size() + 2) {
    uint32_t inv = 1;  // Newton iteration for n[0]^-1 mod 2^32 (n is odd)
    for (int i = 0; i < 5; ++i) inv *= 2 - n_[0] * inv;
    n0inv_ = 0u - inv;
    // R mod n = (2^(32k) - n) reduced; then R^2 = R * 2^(32k): double R mod n
    // `odd` times and square `shifts` times in Montgomery form, where
    // 32k = odd * 2^shifts (each Montgomery square of R*2^j gives R*2^(2j)).
    r2_.assign(size_, 0);
    if (n_[size_ - 1] >> 16) {
      uint64_t borrow = 0;
      for (size_t j = 0; j < size_; ++j) {  // 0 - n over k limbs; fewer than 2^16 subtractions follow
        uint64_t d = uint64_t(0) - n_[j] - borrow;
        r2_[j] = uint32_t(d);
        borrow = (d >> 63) & 1;
      }
      while (GreaterOrEqual(r2_, n_)) SubtractInPlace(&r2_, n_);
    } else {  // a short top limb: reach R mod n by doubling 1
      r2_[0] = 1;
      for (size_t i = 0; i < 32 * size_; ++i) Double(&r2_);
    }
    size_t odd = 32 * size_, shifts = 0;
    while (odd % 2 == 0) {
      odd /= 2;
      ++shifts;
    }
    for (size_t i = 0; i < odd; ++i) Double(&r2_);
    for (size_t i = 0; i < shifts; ++i) Multiply(r2_, r2_, &r2_);
  }

  // out = a * b * R^-1 mod n; `out` may alias `a` or `b`.
  void Multiply(const Limbs& a, const Limbs& b, Limbs* out) const {
    std::vector<uint32_t>& t = scratch_;
    std::fill(t.begin(), t.end(), 0);
    for (size_t i = 0; i < size_; ++i) {
      uint64_t carry = 0;
      const uint64_t bi = b[i];
      for (size_t j = 0; j < size_; ++j) {
        uint64_t v = uint64_t(t[j]) + uint64_t(a[j]) * bi + carry;
        t[j] = uint32_t(v);
        carry = v >> 32;
      }
      uint64_t v = uint64_t(t[size_]) + carry;
      t[size_] = uint32_t(v);
      t[size_ + 1] = uint32_t(v >> 32);
      const uint64_t m = uint32_t(t[0] * n0inv_);
      carry = (uint64_t(t[0]) + m * n_[0]) >> 32;
      for (size_t j = 1; j < size_; ++j) {
        uint64_t w = uint64_t(t[j]) + m * n_[j] + carry;
        t[j - 1] = uint32_t(w);
        carry = w >> 32;
      }
      uint64_t w = uint64_t(t[size_]) + carry;
      t[size_ - 1] = uint32_t(w);
      t[size_] = t[size_ + 1] + uint32_t(w >> 32);
    }
    out->assign(t.begin(), t.begin() + long(size_));
    if (t[size_] || GreaterOrEqual(*out, n_)) SubtractInPlace(out, n_);
  }

  const Limbs& r2() const { return r2_; }

 private:
  // x = 2x mod n, for x < n.
  void Double(Limbs* x) const {
    uint32_t carry = 0;
    for (size_t j = 0; j < size_; ++j) {
      uint32_t next = (*x)[j] >> 31;
      (*x)[j] = ((*x)[j] << 1) | carry;
      carry = next;
    }
    if (carry || GreaterOrEqual(*x, n_)) SubtractInPlace(x, n_);
  }

 public:

 private:
  const Limbs& n_;
  size_t size_;
  uint32_t n0inv_ = 0;
  Limbs r2_;
  mutable std::vector<uint32_t> scratch_;
};

}  // namespace

bool RsaModExp(const uint8_t* base, size_t base_size, const uint8_t* exponent, size_t exponent_size,
               const uint8_t* modulus, size_t modulus_size, uint8_t* out) {
  if (modulus_size == 0 || (modulus[modulus_size - 1] & 1) == 0) return false;
  size_t significant = modulus_size;  // leading zero bytes would leave an empty top limb
  for (size_t i = 0; i < modulus_size && modulus[i] == 0; ++i) --significant;
  size_t count = (significant + 3) / 4;
  Limbs n, x;
  if (!ToLimbs(modulus + (modulus_size - significant), significant, count, &n) || !ToLimbs(base, base_size, count, &x)) return false;
  if (GreaterOrEqual(x, n)) return false;
  CMontgomery mont(n);
  Limbs one(count, 0);
  one[0] = 1;
  Limbs xm, acc;
  mont.Multiply(x, mont.r2(), &xm);
  mont.Multiply(one, mont.r2(), &acc);  // 1 in Montgomery form
  for (size_t i = 0; i < exponent_size; ++i) {
    for (int bit = 7; bit >= 0; --bit) {
      mont.Multiply(acc, acc, &acc);
      if ((exponent[i] >> bit) & 1) mont.Multiply(acc, xm, &acc);
    }
  }
  mont.Multiply(acc, one, &acc);
  for (size_t i = 0; i < modulus_size; ++i) {
    size_t bit_pos = (modulus_size - 1 - i) * 8;
    out[i] = bit_pos / 32 < count ? uint8_t(acc[bit_pos / 32] >> (bit_pos % 32)) : 0;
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
