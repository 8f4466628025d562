// Placeholder until the SDL backend is built.
int main() { return 0; }
