/*
 * One static record holds the fault; a non-null file blocks later notes until cleared.
 */
#include "common/data_fault.h"

#include <cstring>

namespace {

DataFault noted = {nullptr, 0};

}   // namespace

void data_fault_clear() {
    noted.file = nullptr;
    noted.error = 0;
}

void data_fault_note(const char *file, int error) {
    if (noted.file != nullptr)
        return;
    // Only the pointer is kept, so the name must outlive the record.
    noted.file = file;
    noted.error = error;
}

DataFault data_fault_last() {
    return noted;
}

const char *data_fault_reason(const DataFault &fault) {
    return fault.error != 0 ? std::strerror(fault.error) : "not a regular file";
}
