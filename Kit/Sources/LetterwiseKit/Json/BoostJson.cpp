// Boost.JSON compiled into the library rather than loaded as a shared library: one object
// fewer for every program to map and bind at start, and only the parts we call are kept.
#include <boost/json/src.hpp>
