// Fixed texts for the libxml2 values a validation report shows: the error
// domains, levels and the schema validity error codes. Other codes are
// written as "ERR_" and their number.
#include "XmlErrorNames.h"

#include <libxml/xmlerror.h>

#include <array>
#include <utility>

namespace OtpBuilder {

// Uses the domain number as an index into the array below, so each name's position is its number;
// inserting or removing one entry shifts the names of all later domains.
std::string DomainName(int domain) {
    // Only position counts; the comment beside each name records the index it sits at, and nothing
    // reads it.
    static constexpr const char* names[] = {
        "NONE", // 0
        "PARSER", // 1
        "TREE", // 2
        "NAMESPACE", // 3
        "DTD", // 4
        "HTML", // 5
        "MEMORY", // 6
        "OUTPUT", // 7
        "IO", // 8
        "FTP", // 9
        "HTTP", // 10
        "XINCLUDE", // 11
        "XPATH", // 12
        "XPOINTER", // 13
        "REGEXP", // 14
        "DATATYPE", // 15
        "SCHEMASP", // 16
        "SCHEMASV", // 17
        "RELAXNGP", // 18
        "RELAXNGV", // 19
        "CATALOG", // 20
        "C14N", // 21
        "XSLT", // 22
        "VALID", // 23
        "CHECK", // 24
        "WRITER", // 25
        "MODULE", // 26
        "I18N", // 27
        "SCHEMATRONV", // 28
        "BUFFER", // 29
        "URI", // 30
    };
    // Negative numbers, and numbers from 31 up (the array holds 31 names), fall through to the
    // generic form. The unsigned cast comes after the sign check, so a negative value cannot wrap
    // into a huge index.
    if (domain >= 0 && static_cast<std::size_t>(domain) < std::size(names)) return names[domain];
    // For example, 40 gives "DOMAIN_40" and -1 gives "DOMAIN_-1", because std::to_string keeps the
    // sign.
    return "DOMAIN_" + std::to_string(domain);
}

// Only the four level constants named in the switch get fixed names; any other value is reported
// by its number.
std::string LevelName(int level) {
    switch (level) {
    case XML_ERR_NONE: return "NONE";
    case XML_ERR_WARNING: return "WARNING";
    case XML_ERR_ERROR: return "ERROR";
    case XML_ERR_FATAL: return "FATAL";
    }
    // An unlisted level such as 7 becomes "LEVEL_7".
    return "LEVEL_" + std::to_string(level);
}

// Gives the readable code name that the validator stores beside the number in each error entry.
std::string TypeName(int type) {
    // Value and name pairs searched one by one rather than indexed. The 79 entries run from 1801
    // to 1879 in rising order, but the lookup does not depend on that order.
    static constexpr std::pair<int, const char*> names[] = {
        {1801, "SCHEMAV_NOROOT"},
        {1802, "SCHEMAV_UNDECLAREDELEM"},
        {1803, "SCHEMAV_NOTTOPLEVEL"},
        {1804, "SCHEMAV_MISSING"},
        {1805, "SCHEMAV_WRONGELEM"},
        {1806, "SCHEMAV_NOTYPE"},
        {1807, "SCHEMAV_NOROLLBACK"},
        {1808, "SCHEMAV_ISABSTRACT"},
        {1809, "SCHEMAV_NOTEMPTY"},
        {1810, "SCHEMAV_ELEMCONT"},
        {1811, "SCHEMAV_HAVEDEFAULT"},
        {1812, "SCHEMAV_NOTNILLABLE"},
        {1813, "SCHEMAV_EXTRACONTENT"},
        {1814, "SCHEMAV_INVALIDATTR"},
        {1815, "SCHEMAV_INVALIDELEM"},
        {1816, "SCHEMAV_NOTDETERMINIST"},
        {1817, "SCHEMAV_CONSTRUCT"},
        {1818, "SCHEMAV_INTERNAL"},
        {1819, "SCHEMAV_NOTSIMPLE"},
        {1820, "SCHEMAV_ATTRUNKNOWN"},
        {1821, "SCHEMAV_ATTRINVALID"},
        {1822, "SCHEMAV_VALUE"},
        {1823, "SCHEMAV_FACET"},
        {1824, "SCHEMAV_CVC_DATATYPE_VALID_1_2_1"},
        {1825, "SCHEMAV_CVC_DATATYPE_VALID_1_2_2"},
        {1826, "SCHEMAV_CVC_DATATYPE_VALID_1_2_3"},
        {1827, "SCHEMAV_CVC_TYPE_3_1_1"},
        {1828, "SCHEMAV_CVC_TYPE_3_1_2"},
        {1829, "SCHEMAV_CVC_FACET_VALID"},
        {1830, "SCHEMAV_CVC_LENGTH_VALID"},
        {1831, "SCHEMAV_CVC_MINLENGTH_VALID"},
        {1832, "SCHEMAV_CVC_MAXLENGTH_VALID"},
        {1833, "SCHEMAV_CVC_MININCLUSIVE_VALID"},
        {1834, "SCHEMAV_CVC_MAXINCLUSIVE_VALID"},
        {1835, "SCHEMAV_CVC_MINEXCLUSIVE_VALID"},
        {1836, "SCHEMAV_CVC_MAXEXCLUSIVE_VALID"},
        {1837, "SCHEMAV_CVC_TOTALDIGITS_VALID"},
        {1838, "SCHEMAV_CVC_FRACTIONDIGITS_VALID"},
        {1839, "SCHEMAV_CVC_PATTERN_VALID"},
        {1840, "SCHEMAV_CVC_ENUMERATION_VALID"},
        {1841, "SCHEMAV_CVC_COMPLEX_TYPE_2_1"},
        {1842, "SCHEMAV_CVC_COMPLEX_TYPE_2_2"},
        {1843, "SCHEMAV_CVC_COMPLEX_TYPE_2_3"},
        {1844, "SCHEMAV_CVC_COMPLEX_TYPE_2_4"},
        {1845, "SCHEMAV_CVC_ELT_1"},
        {1846, "SCHEMAV_CVC_ELT_2"},
        {1847, "SCHEMAV_CVC_ELT_3_1"},
        {1848, "SCHEMAV_CVC_ELT_3_2_1"},
        {1849, "SCHEMAV_CVC_ELT_3_2_2"},
        {1850, "SCHEMAV_CVC_ELT_4_1"},
        {1851, "SCHEMAV_CVC_ELT_4_2"},
        {1852, "SCHEMAV_CVC_ELT_4_3"},
        {1853, "SCHEMAV_CVC_ELT_5_1_1"},
        {1854, "SCHEMAV_CVC_ELT_5_1_2"},
        {1855, "SCHEMAV_CVC_ELT_5_2_1"},
        {1856, "SCHEMAV_CVC_ELT_5_2_2_1"},
        {1857, "SCHEMAV_CVC_ELT_5_2_2_2_1"},
        {1858, "SCHEMAV_CVC_ELT_5_2_2_2_2"},
        {1859, "SCHEMAV_CVC_ELT_6"},
        {1860, "SCHEMAV_CVC_ELT_7"},
        {1861, "SCHEMAV_CVC_ATTRIBUTE_1"},
        {1862, "SCHEMAV_CVC_ATTRIBUTE_2"},
        {1863, "SCHEMAV_CVC_ATTRIBUTE_3"},
        {1864, "SCHEMAV_CVC_ATTRIBUTE_4"},
        {1865, "SCHEMAV_CVC_COMPLEX_TYPE_3_1"},
        {1866, "SCHEMAV_CVC_COMPLEX_TYPE_3_2_1"},
        {1867, "SCHEMAV_CVC_COMPLEX_TYPE_3_2_2"},
        {1868, "SCHEMAV_CVC_COMPLEX_TYPE_4"},
        {1869, "SCHEMAV_CVC_COMPLEX_TYPE_5_1"},
        {1870, "SCHEMAV_CVC_COMPLEX_TYPE_5_2"},
        {1871, "SCHEMAV_ELEMENT_CONTENT"},
        {1872, "SCHEMAV_DOCUMENT_ELEMENT_MISSING"},
        {1873, "SCHEMAV_CVC_COMPLEX_TYPE_1"},
        {1874, "SCHEMAV_CVC_AU"},
        {1875, "SCHEMAV_CVC_TYPE_1"},
        {1876, "SCHEMAV_CVC_TYPE_2"},
        {1877, "SCHEMAV_CVC_IDC"},
        {1878, "SCHEMAV_CVC_WILDCARD"},
        {1879, "SCHEMAV_MISC"},
    };
    // Zero is answered before the table is searched.
    if (type == 0) return "ERR_OK";
    // A linear scan where the first matching pair wins, so a value listed twice would hide its
    // later name.
    for (const auto& [value, name] : names)
        if (value == type) return name;
    // Any code not in the table is written by number, so 1800 gives "ERR_1800" and 1880 gives
    // "ERR_1880".
    return "ERR_" + std::to_string(type);
}

} // namespace OtpBuilder
