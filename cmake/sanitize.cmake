# RESCAT_SANITIZE: AddressSanitizer and UndefinedBehaviorSanitizer on every
# target.
