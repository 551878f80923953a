// The CSV text the import tests load: a header and n rows of sales, each a
// date, an amount with a decimal comma and a customer, separated by
// semicolons.
#pragma once

#include <string>

namespace testsupport {

inline std::string SalesCsv(int n, const std::string& header = "Fecha;Importe;Cliente") {
    std::string text = header + "\r\n";
    for (int i = 1; i <= n; ++i)
        text += "0" + std::to_string(i % 9 + 1) + "/03/2024;" + std::to_string(i) + ",5;Cliente " +
                std::to_string(i) + "\r\n";
    return text;
}

}  // namespace testsupport
