// The base library's file-trust object: checks a product file's signature
// and answers which carrier vouched for it.
#pragma once

#include "productlib/product_abi.h"

namespace norvale {
namespace standin {

// A new object with one reference, or null when out of memory.
IFileTrust* NewFileTrustObject();

// The property values the object answers for a signature kind (-1: none).
DWORD TrustPropertyFor(int kind, DWORD property_id);

}  // namespace standin
}  // namespace norvale
