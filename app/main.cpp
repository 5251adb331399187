// zymapp: the ZYMBRAL application generator.
#include "app/startup.h"

int main(int argc, char** argv) { ZymMain(argc, argv); }
