/* Test helper for the proxy tests: makes one user known to a SOCKS server that checks user names
 * and passwords against the system's user database, without touching that database. Preloaded
 * into the server only; the user's name and password come from DOVI_SHIM_USER and DOVI_SHIM_PASS
 * (hashed here, once). Every other name goes to the C library. */
#define _GNU_SOURCE
#include <crypt.h>
#include <dlfcn.h>
#include <pwd.h>
#include <shadow.h>
#include <stdlib.h>
#include <string.h>

static const char* test_hash(void)
{
    static char hash[256];
    if (!hash[0]) {
        const char* pass = getenv("DOVI_SHIM_PASS");
        const char* made = pass ? crypt(pass, "$6$dovitest$") : NULL;
        if (!made || made[0] == '*' || strlen(made) >= sizeof hash) return NULL;
        strcpy(hash, made);
    }
    return hash;
}

static int is_test_user(const char* name)
{
    const char* user = getenv("DOVI_SHIM_USER");
    return name && user && user[0] && strcmp(name, user) == 0 && test_hash();
}

struct passwd* getpwnam(const char* name)
{
    static struct passwd pw;
    if (is_test_user(name)) {
        pw.pw_name = getenv("DOVI_SHIM_USER");
        pw.pw_passwd = (char*)test_hash();
        pw.pw_uid = 65534;
        pw.pw_gid = 65534;
        pw.pw_gecos = "";
        pw.pw_dir = "/nonexistent";
        pw.pw_shell = "/usr/sbin/nologin";
        return &pw;
    }
    struct passwd* (*next)(const char*) = (struct passwd * (*)(const char*)) dlsym(RTLD_NEXT, "getpwnam");
    return next ? next(name) : NULL;
}

struct spwd* getspnam(const char* name)
{
    static struct spwd sp;
    if (is_test_user(name)) {
        sp.sp_namp = getenv("DOVI_SHIM_USER");
        sp.sp_pwdp = (char*)test_hash();
        sp.sp_lstchg = -1;
        sp.sp_min = -1;
        sp.sp_max = -1;
        sp.sp_warn = -1;
        sp.sp_inact = -1;
        sp.sp_expire = -1;
        return &sp;
    }
    struct spwd* (*next)(const char*) = (struct spwd * (*)(const char*)) dlsym(RTLD_NEXT, "getspnam");
    return next ? next(name) : NULL;
}
