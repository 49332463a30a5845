#pragma once

// Host names made comparable: one normal form, the registrable domain that stands for
// "the same organisation" in every comparison of the analysis, the domain of an address,
// and the conversion of internationalised names between Unicode and "xn--" form.

#include <optional>
#include <string>
#include <string_view>

namespace letterwise::Domains {

// Percent-decoded (when well-formed), ideographic full stops made ".", NFKC, lower-cased
// in no locale, trailing dots removed. Nothing is validated or trimmed.
std::string normaliseHost(std::string_view host);

// The part of a host one organisation controls ("a.b.example.co.uk" gives
// "example.co.uk"); an IP literal comes back lower-cased but otherwise as written.
std::string registrable(std::string_view host);

bool sameOrganisation(std::string_view host, std::string_view otherHost);

// The normalised domain after the last "@", or nothing when there is none or it has no dot.
std::optional<std::string> domainOfAddress(std::string_view address);

// Labels with non-ASCII become "xn--" labels and back; a label that cannot be converted
// stays as it was. No case mapping and no further IDNA rules.
std::string asciiForm(std::string_view host);
std::string unicodeForm(std::string_view host);

// A country code, a listed generic label, an "xn--" label or a label of letters of
// another script.
bool isRecognisedTLD(std::string_view label);

}  // namespace letterwise::Domains
