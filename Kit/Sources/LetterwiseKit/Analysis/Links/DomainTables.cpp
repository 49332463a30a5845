/*
 * Holds fixed lists of domain endings and answers whether a given ending is in one of them. Each
 * lookup turns its array into a hash set held in a function-local static on the first call and
 * searches that set from then on. Nothing is lower-cased or trimmed here, so callers must pass
 * text that is already in lower case and without outer dots; registrable and isRecognisedTLD do
 * the lower-casing themselves before they ask.
 */
#include "LetterwiseKit/Analysis/Links/DomainTables.hpp"

#include <array>
#include <unordered_set>

namespace letterwise::Domains {
namespace {

using Table = std::unordered_set<std::string_view>;

// Copies the views but not the characters. The set can keep such views because they point at
// string literals, which last as long as the program; entries built from temporary strings would
// dangle.
template <std::size_t N>
Table makeTable(const std::array<std::string_view, N>& entries) {
  return Table(entries.begin(), entries.end());
}

// Registry second levels, then the shared domains of hosting services that give every
// customer a sub-domain of their own (static pages, blogs, application platforms,
// serverless and edge hosts, code playgrounds, site and shop builders, tunnels, free
// hosting, object storage).
constexpr std::array<std::string_view, 199> multiLabelSuffixList{{
    "co.uk", "org.uk", "ac.uk", "gov.uk", "ltd.uk", "plc.uk", "me.uk", "net.uk", "nhs.uk", "sch.uk", "police.uk",
    "com.au", "net.au", "org.au", "edu.au", "gov.au", "asn.au", "id.au",
    "co.nz", "org.nz", "net.nz", "govt.nz", "ac.nz", "school.nz",
    "co.jp", "ne.jp", "or.jp", "ac.jp", "go.jp", "ad.jp", "ed.jp", "gr.jp", "lg.jp",
    "co.kr", "or.kr", "ne.kr", "go.kr", "ac.kr", "re.kr",
    "com.cn", "net.cn", "org.cn", "gov.cn", "edu.cn", "ac.cn",
    "com.hk", "org.hk", "net.hk", "gov.hk", "edu.hk",
    "com.tw", "org.tw", "net.tw", "gov.tw", "edu.tw",
    "com.sg", "org.sg", "net.sg", "gov.sg", "edu.sg",
    "com.my", "org.my", "net.my", "gov.my", "edu.my",
    "co.in", "net.in", "org.in", "gov.in", "ac.in", "firm.in", "gen.in", "ind.in", "nic.in",
    "co.id", "or.id", "ac.id", "go.id", "web.id",
    "com.ph", "org.ph", "gov.ph",
    "com.vn", "gov.vn",
    "com.pk", "gov.pk",
    "co.th", "ac.th", "go.th", "in.th",
    "com.bd",
    "com.np",
    "com.lk",
    "co.il", "org.il", "ac.il", "gov.il", "net.il", "muni.il",
    "com.tr", "gov.tr", "org.tr", "edu.tr",
    "com.sa", "gov.sa",
    "com.eg", "gov.eg",
    "co.za", "org.za", "gov.za", "ac.za", "web.za",
    "com.ng", "gov.ng",
    "co.ke", "or.ke", "ac.ke",
    "ae.org",
    "com.qa",
    "com.kw",
    "com.om",
    "com.jo",
    "com.lb",
    "com.br", "net.br", "org.br", "gov.br", "edu.br",
    "com.mx", "org.mx", "gob.mx", "edu.mx",
    "com.ar", "gob.ar",
    "com.co", "gov.co",
    "com.pe", "gob.pe",
    "com.ve",
    "com.uy",
    "com.ec",
    "cl.cl",
    "gc.ca", "qc.ca", "on.ca", "bc.ca", "ab.ca",
    "com.pl", "net.pl", "org.pl", "gov.pl",
    "co.at", "or.at", "gv.at", "ac.at",
    "com.ua", "gov.ua",
    "com.gr", "gov.gr",
    "com.cy",
    "com.mt",
    "gov.it",
    "com.pt", "gov.pt",
    "com.es", "gob.es", "org.es",
    "com.ro",
    "com.hr",
    "co.hu",
    "com.ru", "org.ru", "net.ru",
    // hosting services
    "github.io", "gitlab.io", "blogspot.com", "herokuapp.com", "appspot.com", "azurewebsites.net",
    "firebaseapp.com", "onrender.com", "fly.dev", "vercel.app", "netlify.app", "pages.dev", "workers.dev",
    "web.app", "deno.dev", "glitch.me", "repl.co", "wixsite.com", "weebly.com", "squarespace.com",
    "myshopify.com", "wordpress.com", "ngrok.io", "trycloudflare.com", "000webhostapp.com", "r2.dev",
}};

// The declared size has to match the number of entries: one too many does not compile, while one
// too few leaves an empty view at the end, which would make the empty label a listed one. The same
// holds for the other two arrays. Two-letter labels need no entry, since isRecognisedTLD accepts
// them by length.
constexpr std::array<std::string_view, 114> genericTLDList{{
    "com", "net", "org", "edu", "gov", "mil", "int", "info", "biz", "name", "pro", "aero", "coop", "museum",
    "mobi", "asia", "tel", "travel", "jobs", "cat", "app", "dev", "cloud", "online", "site", "store",
    "shop", "tech", "xyz", "top", "club", "live", "news", "blog", "email", "link", "click", "page", "win",
    "bid", "loan", "work", "space", "website", "fun", "icu", "vip", "one", "inc", "llc", "ltd", "group",
    "global", "world", "today", "life", "digital", "agency", "solutions", "services", "support", "center",
    "company", "business", "network", "systems", "finance", "bank", "insurance", "money", "capital", "fund",
    "legal", "law", "health", "care", "media", "social", "zone", "tools", "host", "download", "review",
    "stream", "rest", "bar", "cyou", "sbs", "cfd", "quest", "lol", "mom", "beauty", "hair", "skin",
    "monster", "buzz", "gdn", "men", "date", "party", "trade", "science", "racing", "accountant", "cricket",
    "faith", "webcam", "microsoft", "google", "apple", "amazon", "zip", "mov",
}};

// In mentionFromToken this list is asked only after isRecognisedTLD has accepted the label: "md"
// gets that far by its two letters, "zip" and "mov" through the generic list, where they must stay
// if such domains are to count at all.
constexpr std::array<std::string_view, 17> fileLikeTLDList{{
    "md", "py", "sh", "pl", "rs", "ps", "so", "ai", "cc", "cs", "zip", "mov", "ms", "mp", "doc", "am", "ml",
}};

}  // namespace

// Compares the whole text, so "co.uk" is found but ".co.uk" and "example.co.uk" are not;
// registrable tries the possible tails of a host one after another. Listing a hosting domain such
// as "github.io" is what keeps "a.github.io" and "b.github.io" apart as two organisations.
bool isMultiLabelSuffix(std::string_view suffix) {
  static const Table table = makeTable(multiLabelSuffixList);
  return table.contains(suffix);
}

// False for a country code such as "uk", so this alone does not tell whether a top-level label is
// recognised.
bool isGenericTLD(std::string_view label) {
  static const Table table = makeTable(genericTLDList);
  return table.contains(label);
}

bool isFileLikeTLD(std::string_view label) {
  static const Table table = makeTable(fileLikeTLDList);
  return table.contains(label);
}

// The counts are the declared array sizes, read without building a set. A label in two lists, such
// as "zip", counts in both.
std::size_t multiLabelSuffixCount() { return multiLabelSuffixList.size(); }
std::size_t genericTLDCount() { return genericTLDList.size(); }
std::size_t fileLikeTLDCount() { return fileLikeTLDList.size(); }

}  // namespace letterwise::Domains
