/*
 * Keeps a running total of the memory an import takes and stops the import when it would pass a
 * budget. A meter registers itself for its thread when built; ChargeImportMemory finds it there,
 * so code that grows rows needs no reference to it.
 */
#include "core/uiememoria.h"

#include <unistd.h>

#include "core/uieformato.h"
#include "core/uietypes.h"

namespace {

// 0 means that nothing was set, and ImportMemoryBudget then works out the default.
uint64_t& BudgetSetting() {
    static uint64_t bytes = 0;
    return bytes;
}

// A new thread starts without a meter, so its charges count nowhere until it builds one.
thread_local TIEMedidorMemoria* currentMeter = nullptr;

std::string Megabytes(uint64_t bytes) {
    // Rounds up: 1048577 bytes show as 2 MB.
    return std::to_string((bytes + (1u << 20) - 1) >> 20);
}

}  // namespace

uint64_t PhysicalMemoryBytes() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long size = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || size <= 0) return 0;
    return static_cast<uint64_t>(pages) * static_cast<uint64_t>(size);
}

uint64_t ImportMemoryBudget() {
    if (BudgetSetting() != 0) return BudgetSetting();
    const uint64_t physical = PhysicalMemoryBytes();
    return physical ? physical / 2 : uint64_t(1) << 30;
}

void SetImportMemoryBudget(uint64_t bytes) {
    BudgetSetting() = bytes;
}

// The budget is fixed here; a later SetImportMemoryBudget affects new meters.
TIEMedidorMemoria::TIEMedidorMemoria(std::string fileName)
    : fileName_(std::move(fileName)), budget_(ImportMemoryBudget()), previous_(currentMeter) {
    currentMeter = this;
}

TIEMedidorMemoria::~TIEMedidorMemoria() {
    // Meters must end in reverse order of creation, on the thread that built them.
    currentMeter = previous_;
}

void TIEMedidorMemoria::Charge(int64_t bytes) {
    if (bytes < 0) {
        const uint64_t back = static_cast<uint64_t>(-bytes);
        // Giving back more than was charged stops at 0 instead of wrapping round.
        used_ = back > used_ ? 0 : used_ - back;
        return;
    }
    // Checked before adding, so a refused charge is not counted; reaching the budget exactly is
    // allowed.
    if (used_ + static_cast<uint64_t>(bytes) > budget_)
        throw EIEError(
            Format("El archivo \"%s\" necesita más memoria de la permitida para una importación "
                   "(límite: %s MB); se ha detenido la lectura. El límite es el ajuste "
                   "MemoriaImportacionMB de la sección [General] del archivo de configuración.",
                   fileName_, Megabytes(budget_)));
    used_ += static_cast<uint64_t>(bytes);
}

void ChargeImportMemory(int64_t bytes) {
    if (currentMeter) currentMeter->Charge(bytes);
}

std::string OutOfMemoryMessage(const std::string& verb, const std::string& fileName) {
    return Format("No hay memoria suficiente para %s \"%s\": el sistema no pudo reservar más.",
                  verb, fileName);
}
