// The file-transfer sequence a web page's terminal takes for a download:
//   ESC ] 1337 ; File=name=<base64 name>;size=<bytes>;inline=0 : <base64 bytes> BEL
#pragma once

#include <string>
#include <string_view>

#include "spool/base64.h"

std::string FileTransferSequence(std::string_view name, std::string_view bytes);
