// The memory an import may take. Every row of a table built while a
// TIEMedidorMemoria is alive on the thread charges its growth against the
// import budget, so that a small file that makes a huge table (one long
// shared string in many cells, one memo block behind many records) stops
// with a message naming the file instead of exhausting the machine.
#pragma once

#include <cstdint>
#include <string>

// Physical memory of the machine in bytes; 0 when it cannot be known.
uint64_t PhysicalMemoryBytes();
// The bytes the cells of one import may take: the setting, or half of the
// physical memory (1 GB when that is unknown).
uint64_t ImportMemoryBudget();
// 0 restores the default.
void SetImportMemoryBudget(uint64_t bytes);

// While alive, row growth on this thread counts against the budget for
// fileName. Nested meters are not expected; the inner one wins.
class TIEMedidorMemoria {
public:
    explicit TIEMedidorMemoria(std::string fileName);
    ~TIEMedidorMemoria();
    TIEMedidorMemoria(const TIEMedidorMemoria&) = delete;
    TIEMedidorMemoria& operator=(const TIEMedidorMemoria&) = delete;

    // Raises EIEError naming the file and the limit when the total would
    // pass the budget; negative amounts give memory back.
    void Charge(int64_t bytes);
    uint64_t Used() const { return used_; }

private:
    std::string fileName_;
    uint64_t budget_;
    uint64_t used_ = 0;
    TIEMedidorMemoria* previous_;
};

// Charges the meter of this thread, if any.
void ChargeImportMemory(int64_t bytes);

// The message for memory that ran out while working on fileName ("importar"
// or "exportar" as verb).
std::string OutOfMemoryMessage(const std::string& verb, const std::string& fileName);
