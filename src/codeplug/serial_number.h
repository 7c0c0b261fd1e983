#pragma once

namespace halvernp::inline codeplug {

class DataProcess;

// Checks the pager serial number in `edtSerialNumber` (upper-cased in the
// field first) and, when it has the form "QK" customer "P" year month letter
// and three digits, or is the blank "0000000000", writes it into the image.
// Otherwise shows the message of the first failing test, keeps the image's
// serial number and raises serialNumberError.
void checkSerialNumber(DataProcess& dp);

}  // namespace halvernp::inline codeplug
