// Placeholder until the BMP probe is built.
int main() { return 0; }
