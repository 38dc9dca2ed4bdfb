#pragma once
// Stand-in for the feedback post in the uninstaller's flow and window tests:
// each post is kept as "reason=… contact=… sys_info=…", nothing is sent.
#include <string>
#include <vector>

const std::vector<std::wstring>& PostedForms();
void ForgetPostedForms();
