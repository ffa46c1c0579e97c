#include "plain_pass.hpp"
