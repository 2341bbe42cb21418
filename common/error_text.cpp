/*
 * Turns error codes from several sources into short readable text. Errno values, libcurl results
 * and ODBC states are first mapped through constant tables to one 32-bit code space. GetErrorText
 * then looks the code up among the system messages, trims the wording with ShapeErrorText, and
 * falls back to a symbolic name when no message exists. Text for the extended internet error comes
 * instead from a per-thread string that SetInternetResponseText must have filled on the same
 * thread beforehand. ODBC diagnostics take a separate path: ReadOdbcDiagnostics collects the
 * records of a handle and FormatOleDbErrors joins them into one line.
 */
#include "common/error_text.h"

#include <curl/curl.h>
#include <sql.h>
#include <sqlext.h>
#include <strings.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/format_util.h"
#include "common/utility_texts.h"

namespace tarn {
namespace {

// A row of the two code-to-text tables. Both are scanned from the top, so they need no sorting,
// and the first row with a matching code decides.
struct CodeText {
  // Unsigned 32 bits wide, because result codes such as 0x80004005 have the top bit set and must
  // compare equal without sign trouble.
  std::uint32_t code;
  // A string literal that lives as long as the process, so lookups can return the pointer itself.
  // The system messages keep their closing line end here; ShapeErrorText takes it off later.
  const char* text;
};

// Messages of the system's message table, as the system words them.
constexpr CodeText kSystemMessages[] = {
    {0, "The operation completed successfully.\r\n"},
    {1, "Incorrect function.\r\n"},
    {2, "The system cannot find the file specified.\r\n"},
    {3, "The system cannot find the path specified.\r\n"},
    {4, "The system cannot open the file.\r\n"},
    {5, "Access is denied.\r\n"},
    {6, "The handle is invalid.\r\n"},
    {8, "Not enough memory resources are available to process this command.\r\n"},
    {13, "The data is invalid.\r\n"},
    {14, "Not enough memory resources are available to complete this operation.\r\n"},
    {15, "The system cannot find the drive specified.\r\n"},
    {16, "The directory cannot be removed.\r\n"},
    {17, "The system cannot move the file to a different disk drive.\r\n"},
    {18, "There are no more files.\r\n"},
    {19, "The media is write protected.\r\n"},
    {21, "The device is not ready.\r\n"},
    {23, "Data error (cyclic redundancy check).\r\n"},
    {29, "The system cannot write to the specified device.\r\n"},
    {30, "The system cannot read from the specified device.\r\n"},
    {31, "A device attached to the system is not functioning.\r\n"},
    {32, "The process cannot access the file because it is being used by another process.\r\n"},
    {33, "The process cannot access the file because another process has locked a portion of the file.\r\n"},
    {38, "Reached the end of the file.\r\n"},
    {39, "The disk is full.\r\n"},
    {50, "The request is not supported.\r\n"},
    {53, "The network path was not found.\r\n"},
    {80, "The file exists.\r\n"},
    {82, "The directory or file cannot be created.\r\n"},
    {87, "The parameter is incorrect.\r\n"},
    {109, "The pipe has been ended.\r\n"},
    {110, "The system cannot open the device or file specified.\r\n"},
    {111, "The file name is too long.\r\n"},
    {112, "There is not enough space on the disk.\r\n"},
    {122, "The data area passed to a system call is too small.\r\n"},
    {123, "The filename, directory name, or volume label syntax is incorrect.\r\n"},
    {145, "The directory is not empty.\r\n"},
    {161, "The specified path is invalid.\r\n"},
    {170, "The requested resource is in use.\r\n"},
    {183, "Cannot create a file when that file already exists.\r\n"},
    {206, "The filename or extension is too long.\r\n"},
    {232, "The pipe is being closed.\r\n"},
    {267, "The directory name is invalid.\r\n"},
    {995, "The I/O operation has been aborted because of either a thread exit or an application request.\r\n"},
    {1117, "The request could not be performed because of an I/O device error.\r\n"},
    {1223, "The operation was canceled by the user.\r\n"},
    {1460, "This operation returned because the timeout period expired.\r\n"},
    {1722, "The RPC server is unavailable.\r\n"},
    {9002, "DNS server failure.\r\n"},
    {10004, "A blocking operation was interrupted by a call to WSACancelBlockingCall.\r\n"},
    {10013, "An attempt was made to access a socket in a way forbidden by its access permissions.\r\n"},
    {10048, "Only one usage of each socket address (protocol/network address/port) is normally permitted.\r\n"},
    {10049, "The requested address is not valid in its context.\r\n"},
    {10050, "A socket operation encountered a dead network.\r\n"},
    {10051, "A socket operation was attempted to an unreachable network.\r\n"},
    {10053, "An established connection was aborted by the software in your host machine.\r\n"},
    {10054, "An existing connection was forcibly closed by the remote host.\r\n"},
    {10057, "A request to send or receive data was disallowed because the socket is not connected and (when sending on a datagram socket using a sendto call) no address was supplied.\r\n"},
    {10060, "A connection attempt failed because the connected party did not properly respond after a period of time, or established connection failed because connected host has failed to respond.\r\n"},
    {10061, "No connection could be made because the target machine actively refused it.\r\n"},
    {10065, "A socket operation was attempted to an unreachable host.\r\n"},
    {11001, "No such host is known.\r\n"},
    {0x80004001u, "Not implemented\r\n"},
    {0x80004002u, "No such interface supported\r\n"},
    {0x80004003u, "Invalid pointer\r\n"},
    {0x80004004u, "Operation aborted\r\n"},
    {0x80004005u, "Unspecified error\r\n"},
    {0x8000FFFFu, "Catastrophic failure\r\n"},
};

// Symbolic names of codes that have no system message, searched in order.
constexpr CodeText kErrorNames[] = {
    {0x80040E00u, "DB_E_BADACCESSORHANDLE"},
    {0x80040E01u, "DB_E_ROWLIMITEXCEEDED"},
    {0x80040E02u, "DB_E_READONLYACCESSOR"},
    {0x80040E03u, "DB_E_SCHEMAVIOLATION"},
    {0x80040E04u, "DB_E_BADROWHANDLE"},
    {0x80040E05u, "DB_E_OBJECTOPEN"},
    {0x80040E06u, "DB_E_BADCHAPTER"},
    {0x80040E07u, "DB_E_CANTCONVERTVALUE"},
    {0x80040E08u, "DB_E_BADBINDINFO"},
    {0x80040E09u, "DB_SEC_E_PERMISSIONDENIED"},
    {0x80040E0Au, "DB_E_NOTAREFERENCECOLUMN"},
    {0x80040E0Cu, "DB_E_NOCOMMAND"},
    {0x80040E0Eu, "DB_E_BADBOOKMARK"},
    {0x80040E0Fu, "DB_E_BADLOCKMODE"},
    {0x80040E10u, "DB_E_PARAMNOTOPTIONAL"},
    {0x80040E11u, "DB_E_BADCOLUMNID"},
    {0x80040E12u, "DB_E_BADRATIO"},
    {0x80040E13u, "DB_E_BADVALUES"},
    {0x80040E14u, "DB_E_ERRORSINCOMMAND"},
    {0x80040E15u, "DB_E_CANTCANCEL"},
    {0x80040E16u, "DB_E_DIALECTNOTSUPPORTED"},
    {0x80040E17u, "DB_E_DUPLICATEDATASOURCE"},
    {0x80040E18u, "DB_E_CANNOTRESTART"},
    {0x80040E19u, "DB_E_NOTFOUND"},
    {0x80040E1Bu, "DB_E_NEWLYINSERTED"},
    {0x80040E1Du, "DB_E_UNSUPPORTEDCONVERSION"},
    {0x80040E1Eu, "DB_E_BADSTARTPOSITION"},
    {0x80040E1Fu, "DB_E_NOQUERY"},
    {0x80040E20u, "DB_E_NOTREENTRANT"},
    {0x80040E21u, "DB_E_ERRORSOCCURRED"},
    {0x80040E22u, "DB_E_NOAGGREGATION"},
    {0x80040E23u, "DB_E_DELETEDROW"},
    {0x80040E24u, "DB_E_CANTFETCHBACKWARDS"},
    {0x80040E25u, "DB_E_ROWSNOTRELEASED"},
    {0x80040E26u, "DB_E_BADSTORAGEFLAG"},
    {0x80040E27u, "DB_E_BADCOMPAREOP"},
    {0x80040E28u, "DB_E_BADSTATUSVALUE"},
    {0x80040E29u, "DB_E_CANTSCROLLBACKWARDS"},
    {0x80040E2Eu, "DB_E_MULTIPLESTATEMENTS"},
    {0x80040E2Fu, "DB_E_INTEGRITYVIOLATION"},
    {0x80040E30u, "DB_E_BADTYPENAME"},
    {0x80040E31u, "DB_E_ABORTLIMITREACHED"},
    {0x80040E32u, "DB_E_ROWSETINCOMMAND"},
    {0x80040E33u, "DB_E_CANTTRANSLATE"},
    {0x80040E34u, "DB_E_DUPLICATEINDEXID"},
    {0x80040E35u, "DB_E_NOINDEX"},
    {0x80040E36u, "DB_E_INDEXINUSE"},
    {0x80040E37u, "DB_E_NOTABLE"},
    {0x80040E38u, "DB_E_CONCURRENCYVIOLATION"},
    {0x80040E39u, "DB_E_BADCOPY"},
    {0x80040E3Au, "DB_E_BADPRECISION"},
    {0x80040E3Bu, "DB_E_BADSCALE"},
    {0x80040E3Cu, "DB_E_BADTABLEID"},
    {0x80040E3Du, "DB_E_BADTYPE"},
    {0x80040E3Eu, "DB_E_DUPLICATECOLUMNID"},
    {0x80040E3Fu, "DB_E_DUPLICATETABLEID"},
    {0x80040E40u, "DB_E_TABLEINUSE"},
    {0x80040E41u, "DB_E_NOLOCALE"},
    {0x80040E42u, "DB_E_BADRECORDNUM"},
    {0x80040E43u, "DB_E_BOOKMARKSKIPPED"},
    {0x80040E44u, "DB_E_BADPROPERTYVALUE"},
    {0x80040E45u, "DB_E_INVALID"},
    {0x80040E46u, "DB_E_BADACCESSORFLAGS"},
    {0x80040E47u, "DB_E_BADSTORAGEFLAGS"},
    {0x80040E48u, "DB_E_BYREFACCESSORNOTSUPPORTED"},
    {0x80040E49u, "DB_E_NULLACCESSORNOTSUPPORTED"},
    {0x80040E4Au, "DB_E_NOTPREPARED"},
    {0x80040E4Bu, "DB_E_BADACCESSORTYPE"},
    {0x80040E4Cu, "DB_E_WRITEONLYACCESSOR"},
    {0x80040E4Du, "DB_SEC_E_AUTH_FAILED"},
    {0x80040E4Eu, "DB_E_CANCELED"},
    {0x80040E4Fu, "DB_E_CHAPTERNOTRELEASED"},
    {0x80040E50u, "DB_E_BADSOURCEHANDLE"},
    {0x80040E51u, "DB_E_PARAMUNAVAILABLE"},
    {0x80040E52u, "DB_E_ALREADYINITIALIZED"},
    {0x80040E53u, "DB_E_NOTSUPPORTED"},
    {0x80040E54u, "DB_E_MAXPENDCHANGESEXCEEDED"},
    {0x80040E55u, "DB_E_BADORDINAL"},
    {0x80040E56u, "DB_E_PENDINGCHANGES"},
    {0x80040E57u, "DB_E_DATAOVERFLOW"},
    {0x80040E58u, "DB_E_BADHRESULT"},
    {0x80040E59u, "DB_E_BADLOOKUPID"},
    {0x80040E5Au, "DB_E_BADDYNAMICERRORID"},
    {0x80040E5Bu, "DB_E_PENDINGINSERT"},
    {0x80040E5Cu, "DB_E_BADCONVERTFLAG"},
    {0x80040E5Du, "DB_E_BADPARAMETERNAME"},
    {0x80040E5Eu, "DB_E_MULTIPLESTORAGE"},
    {0x80040E5Fu, "DB_E_CANTFILTER"},
    {0x80040E60u, "DB_E_CANTORDER"},
    {0x80040E61u, "MD_E_BADTUPLE"},
    {0x80040E62u, "MD_E_BADCOORDINATE"},
    {0x80040E63u, "MD_E_INVALIDAXIS"},
    {0x80040E64u, "MD_E_INVALIDCELLRANGE"},
    {0x80040E65u, "DB_E_NOCOLUMN"},
    {0x80040E67u, "DB_E_COMMANDNOTPERSISTED"},
    {0x80040E68u, "DB_E_DUPLICATEID"},
    {0x80040E69u, "DB_E_OBJECTCREATIONLIMITREACHED"},
    {0x80040E72u, "DB_E_BADINDEXID"},
    {0x80040E73u, "DB_E_BADINITSTRING"},
    {0x80040E74u, "DB_E_NOPROVIDERSREGISTERED"},
    {0x80040E75u, "DB_E_MISMATCHEDPROVIDER"},
    {0x00040EC0u, "DB_S_ROWLIMITEXCEEDED"},
    {0x00040EC1u, "DB_S_COLUMNTYPEMISMATCH"},
    {0x00040EC2u, "DB_S_TYPEINFOOVERRIDDEN"},
    {0x00040EC3u, "DB_S_BOOKMARKSKIPPED"},
    {0x00040EC5u, "DB_S_NONEXTROWSET"},
    {0x00040EC6u, "DB_S_ENDOFROWSET"},
    {0x00040EC7u, "DB_S_COMMANDREEXECUTED"},
    {0x00040EC8u, "DB_S_BUFFERFULL"},
    {0x00040EC9u, "DB_S_NORESULT"},
    {0x00040ECAu, "DB_S_CANTRELEASE"},
    {0x00040ECCu, "DB_S_UNWANTEDOPERATION"},
    {0x00040ECDu, "DB_S_DIALECTIGNORED"},
    {0x00040ECEu, "DB_S_UNWANTEDPHASE"},
    {0x00040ECFu, "DB_S_UNWANTEDREASON"},
    {0x00040ED0u, "DB_S_ASYNCHRONOUS"},
    {0x00040ED1u, "DB_S_COLUMNSCHANGED"},
    {0x00040ED2u, "DB_S_ERRORSRETURNED"},
    {0x00040ED3u, "DB_S_BADROWHANDLE"},
    {0x00040ED4u, "DB_S_DELETEDROW"},
    {0x00040ED6u, "DB_S_STOPLIMITREACHED"},
    {0x00040ED8u, "DB_S_LOCKUPGRADED"},
    {0x00040ED9u, "DB_S_PROPERTIESCHANGED"},
    {0x00040EDAu, "DB_S_ERRORSOCCURRED"},
    {0x00040EDBu, "DB_S_PARAMUNAVAILABLE"},
    {0x00040EDCu, "DB_S_MULTIPLECHANGES"},
    {0x00002EE1u, "ERROR_INTERNET_OUT_OF_HANDLES"},
    {0x00002EE2u, "ERROR_INTERNET_TIMEOUT"},
    {0x00002EE3u, "ERROR_INTERNET_EXTENDED_ERROR"},
    {0x00002EE4u, "ERROR_INTERNET_INTERNAL_ERROR"},
    {0x00002EE5u, "ERROR_INTERNET_INVALID_URL"},
    {0x00002EE6u, "ERROR_INTERNET_UNRECOGNIZED_SCHEME"},
    {0x00002EE7u, "ERROR_INTERNET_NAME_NOT_RESOLVED"},
    {0x00002EE8u, "ERROR_INTERNET_PROTOCOL_NOT_FOUND"},
    {0x00002EE9u, "ERROR_INTERNET_INVALID_OPTION"},
    {0x00002EEAu, "ERROR_INTERNET_BAD_OPTION_LENGTH"},
    {0x00002EEBu, "ERROR_INTERNET_OPTION_NOT_SETTABLE"},
    {0x00002EECu, "ERROR_INTERNET_SHUTDOWN"},
    {0x00002EEDu, "ERROR_INTERNET_INCORRECT_USER_NAME"},
    {0x00002EEEu, "ERROR_INTERNET_INCORRECT_PASSWORD"},
    {0x00002EEFu, "ERROR_INTERNET_LOGIN_FAILURE"},
    {0x00002EF0u, "ERROR_INTERNET_INVALID_OPERATION"},
    {0x00002EF1u, "ERROR_INTERNET_OPERATION_CANCELLED"},
    {0x00002EF2u, "ERROR_INTERNET_INCORRECT_HANDLE_TYPE"},
    {0x00002EF3u, "ERROR_INTERNET_INCORRECT_HANDLE_STATE"},
    {0x00002EF4u, "ERROR_INTERNET_NOT_PROXY_REQUEST"},
    {0x00002EF5u, "ERROR_INTERNET_REGISTRY_VALUE_NOT_FOUND"},
    {0x00002EF6u, "ERROR_INTERNET_BAD_REGISTRY_PARAMETER"},
    {0x00002EF7u, "ERROR_INTERNET_NO_DIRECT_ACCESS"},
    {0x00002EF8u, "ERROR_INTERNET_NO_CONTEXT"},
    {0x00002EF9u, "ERROR_INTERNET_NO_CALLBACK"},
    {0x00002EFAu, "ERROR_INTERNET_REQUEST_PENDING"},
    {0x00002EFBu, "ERROR_INTERNET_INCORRECT_FORMAT"},
    {0x00002EFCu, "ERROR_INTERNET_ITEM_NOT_FOUND"},
    {0x00002EFDu, "ERROR_INTERNET_CANNOT_CONNECT"},
    {0x00002EFEu, "ERROR_INTERNET_CONNECTION_ABORTED"},
    {0x00002EFFu, "ERROR_INTERNET_CONNECTION_RESET"},
    {0x00002F00u, "ERROR_INTERNET_FORCE_RETRY"},
    {0x00002F01u, "ERROR_INTERNET_INVALID_PROXY_REQUEST"},
    {0x00002F02u, "ERROR_INTERNET_NEED_UI"},
    {0x00002F04u, "ERROR_INTERNET_HANDLE_EXISTS"},
    {0x00002F05u, "ERROR_INTERNET_SEC_CERT_DATE_INVALID"},
    {0x00002F06u, "ERROR_INTERNET_SEC_CERT_CN_INVALID"},
    {0x00002F07u, "ERROR_INTERNET_HTTP_TO_HTTPS_ON_REDIR"},
    {0x00002F08u, "ERROR_INTERNET_HTTPS_TO_HTTP_ON_REDIR"},
    {0x00002F09u, "ERROR_INTERNET_MIXED_SECURITY"},
    {0x00002F0Au, "ERROR_INTERNET_CHG_POST_IS_NON_SECURE"},
    {0x00002F0Bu, "ERROR_INTERNET_POST_IS_NON_SECURE"},
    {0x00002F0Cu, "ERROR_INTERNET_CLIENT_AUTH_CERT_NEEDED"},
    {0x00002F0Du, "ERROR_INTERNET_INVALID_CA"},
    {0x00002F0Eu, "ERROR_INTERNET_CLIENT_AUTH_NOT_SETUP"},
    {0x00002F0Fu, "ERROR_INTERNET_ASYNC_THREAD_FAILED"},
    {0x00002F10u, "ERROR_INTERNET_REDIRECT_SCHEME_CHANGE"},
    {0x00002F11u, "ERROR_INTERNET_DIALOG_PENDING"},
    {0x00002F12u, "ERROR_INTERNET_RETRY_DIALOG"},
    {0x00002F14u, "ERROR_INTERNET_HTTPS_HTTP_SUBMIT_REDIR"},
    {0x00002F15u, "ERROR_INTERNET_INSERT_CDROM"},
    {0x00002F4Eu, "ERROR_FTP_TRANSFER_IN_PROGRESS"},
    {0x00002F4Fu, "ERROR_FTP_DROPPED"},
    {0x00002F50u, "ERROR_FTP_NO_PASSIVE_MODE"},
    {0x00002F76u, "ERROR_HTTP_HEADER_NOT_FOUND"},
    {0x00002F77u, "ERROR_HTTP_DOWNLEVEL_SERVER"},
    {0x00002F78u, "ERROR_HTTP_INVALID_SERVER_RESPONSE"},
    {0x00002F79u, "ERROR_HTTP_INVALID_HEADER"},
    {0x00002F7Au, "ERROR_HTTP_INVALID_QUERY_REQUEST"},
    {0x00002F7Bu, "ERROR_HTTP_HEADER_ALREADY_EXISTS"},
    {0x00002F7Cu, "ERROR_HTTP_REDIRECT_FAILED"},
    {0x00002F80u, "ERROR_HTTP_NOT_REDIRECTED"},
    {0x00002F81u, "ERROR_HTTP_COOKIE_NEEDS_CONFIRMATION"},
    {0x00002F82u, "ERROR_HTTP_COOKIE_DECLINED"},
    {0x00002F88u, "ERROR_HTTP_REDIRECT_NEEDS_CONFIRMATION"},
    {0x00002F7Du, "ERROR_INTERNET_SECURITY_CHANNEL_ERROR"},
    {0x00002F7Eu, "ERROR_INTERNET_UNABLE_TO_CACHE_FILE"},
    {0x00002F7Fu, "ERROR_INTERNET_TCPIP_NOT_INSTALLED"},
    {0x00002F83u, "ERROR_INTERNET_DISCONNECTED"},
    {0x00002F84u, "ERROR_INTERNET_SERVER_UNREACHABLE"},
    {0x00002F85u, "ERROR_INTERNET_PROXY_SERVER_UNREACHABLE"},
    {0x00002F86u, "ERROR_INTERNET_BAD_AUTO_PROXY_SCRIPT"},
    {0x00002F87u, "ERROR_INTERNET_UNABLE_TO_DOWNLOAD_SCRIPT"},
    {0x00002F89u, "ERROR_INTERNET_SEC_INVALID_CERT"},
    {0x00002F8Au, "ERROR_INTERNET_SEC_CERT_REVOKED"},
    {0x00002F8Bu, "ERROR_INTERNET_FAILED_DUETOSECURITYCHECK"},
    {0x80090001u, "NTE_BAD_UID"},
    {0x80090002u, "NTE_BAD_HASH"},
    {0x80090003u, "NTE_BAD_KEY"},
    {0x80090004u, "NTE_BAD_LEN"},
    {0x80090005u, "NTE_BAD_DATA"},
    {0x80090006u, "NTE_BAD_SIGNATURE"},
    {0x80090007u, "NTE_BAD_VER"},
    {0x80090008u, "NTE_BAD_ALGID"},
    {0x80090009u, "NTE_BAD_FLAGS"},
    {0x8009000Au, "NTE_BAD_TYPE"},
    {0x8009000Bu, "NTE_BAD_KEY_STATE"},
    {0x8009000Cu, "NTE_BAD_HASH_STATE"},
    {0x8009000Du, "NTE_NO_KEY"},
    {0x8009000Eu, "NTE_NO_MEMORY"},
    {0x8009000Fu, "NTE_EXISTS"},
    {0x80090010u, "NTE_PERM"},
    {0x80090011u, "NTE_NOT_FOUND"},
    {0x80090012u, "NTE_DOUBLE_ENCRYPT"},
    {0x80090013u, "NTE_BAD_PROVIDER"},
    {0x80090014u, "NTE_BAD_PROV_TYPE"},
    {0x80090015u, "NTE_BAD_PUBLIC_KEY"},
    {0x80090016u, "NTE_BAD_KEYSET"},
    {0x80090017u, "NTE_PROV_TYPE_NOT_DEF"},
    {0x80090018u, "NTE_PROV_TYPE_ENTRY_BAD"},
    {0x80090019u, "NTE_KEYSET_NOT_DEF"},
    {0x8009001Au, "NTE_KEYSET_ENTRY_BAD"},
    {0x8009001Bu, "NTE_PROV_TYPE_NO_MATCH"},
    {0x8009001Cu, "NTE_SIGNATURE_FILE_BAD"},
    {0x8009001Du, "NTE_PROVIDER_DLL_FAIL"},
    {0x8009001Eu, "NTE_PROV_DLL_NOT_FOUND"},
    {0x8009001Fu, "NTE_BAD_KEYSET_PARAM"},
    {0x80090020u, "NTE_FAIL"},
    {0x80090021u, "NTE_SYS_ERR"},
    {0x80091001u, "CRYPT_E_MSG_ERROR"},
    {0x80091002u, "CRYPT_E_UNKNOWN_ALGO"},
    {0x80091003u, "CRYPT_E_OID_FORMAT"},
    {0x80091004u, "CRYPT_E_INVALID_MSG_TYPE"},
    {0x80091005u, "CRYPT_E_UNEXPECTED_ENCODING"},
    {0x80091006u, "CRYPT_E_AUTH_ATTR_MISSING"},
    {0x80091007u, "CRYPT_E_HASH_VALUE"},
    {0x80091008u, "CRYPT_E_INVALID_INDEX"},
    {0x80091009u, "CRYPT_E_ALREADY_DECRYPTED"},
    {0x8009100Au, "CRYPT_E_NOT_DECRYPTED"},
    {0x8009100Bu, "CRYPT_E_RECIPIENT_NOT_FOUND"},
    {0x8009100Cu, "CRYPT_E_CONTROL_TYPE"},
    {0x8009100Du, "CRYPT_E_ISSUER_SERIALNUMBER"},
    {0x8009100Eu, "CRYPT_E_SIGNER_NOT_FOUND"},
    {0x8009100Fu, "CRYPT_E_ATTRIBUTES_MISSING"},
    {0x80091010u, "CRYPT_E_STREAM_MSG_NOT_READY"},
    {0x80091011u, "CRYPT_E_STREAM_INSUFFICIENT_DATA"},
    {0x80092001u, "CRYPT_E_BAD_LEN"},
    {0x80092002u, "CRYPT_E_BAD_ENCODE"},
    {0x80092003u, "CRYPT_E_FILE_ERROR"},
    {0x80092004u, "CRYPT_E_NOT_FOUND"},
    {0x80092005u, "CRYPT_E_EXISTS"},
    {0x80092006u, "CRYPT_E_NO_PROVIDER"},
    {0x80092007u, "CRYPT_E_SELF_SIGNED"},
    {0x80092008u, "CRYPT_E_DELETED_PREV"},
    {0x80092009u, "CRYPT_E_NO_MATCH"},
    {0x8009200Au, "CRYPT_E_UNEXPECTED_MSG_TYPE"},
    {0x8009200Bu, "CRYPT_E_NO_KEY_PROPERTY"},
    {0x8009200Cu, "CRYPT_E_NO_DECRYPT_CERT"},
    {0x8009200Du, "CRYPT_E_BAD_MSG"},
    {0x8009200Eu, "CRYPT_E_NO_SIGNER"},
    {0x8009200Fu, "CRYPT_E_PENDING_CLOSE"},
    {0x80092010u, "CRYPT_E_REVOKED"},
    {0x80092011u, "CRYPT_E_NO_REVOCATION_DLL"},
    {0x80092012u, "CRYPT_E_NO_REVOCATION_CHECK"},
    {0x80092013u, "CRYPT_E_REVOCATION_OFFLINE"},
    {0x80092014u, "CRYPT_E_NOT_IN_REVOCATION_DATABASE"},
    {0x80092020u, "CRYPT_E_INVALID_NUMERIC_STRING"},
    {0x80092021u, "CRYPT_E_INVALID_PRINTABLE_STRING"},
    {0x80092022u, "CRYPT_E_INVALID_IA5_STRING"},
    {0x80092023u, "CRYPT_E_INVALID_X500_STRING"},
    {0x80092024u, "CRYPT_E_NOT_CHAR_STRING"},
    {0x80092025u, "CRYPT_E_FILERESIZED"},
    {0x80092026u, "CRYPT_E_SECURITY_SETTINGS"},
    {0x80092027u, "CRYPT_E_NO_VERIFY_USAGE_DLL"},
    {0x80092028u, "CRYPT_E_NO_VERIFY_USAGE_CHECK"},
    {0x80092029u, "CRYPT_E_VERIFY_USAGE_OFFLINE"},
    {0x8009202Au, "CRYPT_E_NOT_IN_CTL"},
    {0x8009202Bu, "CRYPT_E_NO_TRUSTED_SIGNER"},
    {0x80093000u, "CRYPT_E_OSS_ERROR"},
    {0x80094001u, "CERTSRV_E_BAD_REQUESTSUBJECT"},
    {0x80094002u, "CERTSRV_E_NO_REQUEST"},
    {0x80094003u, "CERTSRV_E_BAD_REQUESTSTATUS"},
    {0x80094004u, "CERTSRV_E_PROPERTY_EMPTY"},
    {0x80096001u, "TRUST_E_SYSTEM_ERROR"},
    {0x80096002u, "TRUST_E_NO_SIGNER_CERT"},
    {0x80096003u, "TRUST_E_COUNTER_SIGNER"},
    {0x80096004u, "TRUST_E_CERT_SIGNATURE"},
    {0x80096005u, "TRUST_E_TIME_STAMP"},
    {0x80096010u, "TRUST_E_BAD_DIGEST"},
    {0x80096019u, "TRUST_E_BASIC_CONSTRAINTS"},
    {0x8009601Eu, "TRUST_E_FINANCIAL_CRITERIA"},
    {0x800B0001u, "TRUST_E_PROVIDER_UNKNOWN"},
    {0x800B0002u, "TRUST_E_ACTION_UNKNOWN"},
    {0x800B0003u, "TRUST_E_SUBJECT_FORM_UNKNOWN"},
    {0x800B0004u, "TRUST_E_SUBJECT_NOT_TRUSTED"},
    {0x800B0005u, "DIGSIG_E_ENCODE"},
    {0x800B0006u, "DIGSIG_E_DECODE"},
    {0x800B0007u, "DIGSIG_E_EXTENSIBILITY"},
    {0x800B0008u, "DIGSIG_E_CRYPTO"},
    {0x800B0009u, "PERSIST_E_SIZEDEFINITE"},
    {0x800B000Au, "PERSIST_E_SIZEINDEFINITE"},
    {0x800B000Bu, "PERSIST_E_NOTSELFSIZING"},
    {0x800B0100u, "TRUST_E_NOSIGNATURE"},
    {0x800B0101u, "CERT_E_EXPIRED"},
    {0x800B0102u, "CERT_E_VALIDITYPERIODNESTING"},
    {0x800B0103u, "CERT_E_ROLE"},
    {0x800B0104u, "CERT_E_PATHLENCONST"},
    {0x800B0105u, "CERT_E_CRITICAL"},
    {0x800B0106u, "CERT_E_PURPOSE"},
    {0x800B0107u, "CERT_E_ISSUERCHAINING"},
    {0x800B0108u, "CERT_E_MALFORMED"},
    {0x800B0109u, "CERT_E_UNTRUSTEDROOT"},
    {0x800B010Au, "CERT_E_CHAINING"},
    {0x800B010Bu, "TRUST_E_FAIL"},
    {0x800B010Cu, "CERT_E_REVOKED"},
    {0x800B010Du, "CERT_E_UNTRUSTEDTESTROOT"},
    {0x800B010Eu, "CERT_E_REVOCATION_FAILURE"},
    {0x800B010Fu, "CERT_E_CN_NO_MATCH"},
    {0x800B0110u, "CERT_E_WRONG_USAGE"},
};
// Guards against a row being lost or added by accident: any change to the number of names must be
// matched here or the build stops. The rows are not in numeric order throughout (0x2F88 stands
// before 0x2F7D), so a binary search could not replace the scan without sorting them first.
static_assert(sizeof kErrorNames / sizeof kErrorNames[0] == 325);

// A row mapping one errno value to a system code. Several errno values may share a code: EACCES,
// EPERM and EISDIR all give 5, so the mapping cannot be turned back.
struct ErrnoCode {
  int err;
  // Should be a code that kSystemMessages lists, otherwise GetErrorText finds no message for the
  // errno and falls back to a symbolic name.
  std::uint32_t code;
};

// errno values and the system code with the same meaning.
constexpr ErrnoCode kErrnoCodes[] = {
    {0, 0},        {ENOENT, 2},       {ENOTDIR, 3},      {EMFILE, 4},       {ENFILE, 4},
    {EACCES, 5},   {EPERM, 5},        {EISDIR, 5},       {EBADF, 6},        {ENOMEM, 8},
    {EXDEV, 17},   {EROFS, 19},       {ETXTBSY, 32},     {ENOSYS, 50},      {EOPNOTSUPP, 50},
    {EEXIST, 80},  {EINVAL, 87},      {EPIPE, 109},      {ENOSPC, 112},     {EDQUOT, 112},
    {ENOTEMPTY, 145}, {EBUSY, 170},   {ENAMETOOLONG, 206}, {ECANCELED, 995}, {EIO, 1117},
    {ETIMEDOUT, 1460}, {EINTR, 10004}, {EADDRINUSE, 10048}, {EADDRNOTAVAIL, 10049},
    {ENETDOWN, 10050}, {ENETUNREACH, 10051}, {ECONNABORTED, 10053}, {ECONNRESET, 10054},
    {ENOTCONN, 10057}, {ECONNREFUSED, 10061}, {EHOSTUNREACH, 10065},
};

// A row mapping one libcurl result to a code. The codes are written in decimal here but in
// hexadecimal in kErrorNames: CURLE_COULDNT_CONNECT gives 12029, which is 0x2EFD, so its text
// becomes ERROR_INTERNET_CANNOT_CONNECT.
struct CurlCode {
  CURLcode curl;
  // Mostly a 12xxx internet code that resolves to a symbolic name. A few rows use plain system
  // codes instead, such as 29 for a write error, and those resolve to a full message.
  std::uint32_t code;
};

// libcurl results and the internet (or system) code with the same meaning.
constexpr CurlCode kCurlCodes[] = {
    {CURLE_OK, 0},
    {CURLE_UNSUPPORTED_PROTOCOL, 12006},   // unrecognized scheme
    {CURLE_FAILED_INIT, 12004},            // internal error
    {CURLE_URL_MALFORMAT, 12005},          // invalid URL
    {CURLE_NOT_BUILT_IN, 12008},           // protocol not found
    {CURLE_COULDNT_RESOLVE_PROXY, 12165},  // proxy server unreachable
    {CURLE_COULDNT_RESOLVE_HOST, 12007},   // name not resolved
    {CURLE_COULDNT_CONNECT, 12029},        // cannot connect
    {CURLE_WEIRD_SERVER_REPLY, 12152},     // invalid server response
    {CURLE_REMOTE_ACCESS_DENIED, 12015},   // login failure
    {CURLE_HTTP2, 12152},
    {CURLE_PARTIAL_FILE, 12030},           // connection aborted
    {CURLE_WRITE_ERROR, 29},               // cannot write
    {CURLE_READ_ERROR, 30},                // cannot read
    {CURLE_OUT_OF_MEMORY, 8},
    {CURLE_OPERATION_TIMEDOUT, 12002},     // time-out
    {CURLE_RANGE_ERROR, 12152},
    {CURLE_SSL_CONNECT_ERROR, 12157},      // security channel error
    {CURLE_ABORTED_BY_CALLBACK, 12017},    // operation cancelled
    {CURLE_TOO_MANY_REDIRECTS, 12156},     // redirect failed
    {CURLE_UNKNOWN_OPTION, 12009},         // invalid option
    {CURLE_GOT_NOTHING, 12152},
    {CURLE_SSL_ENGINE_NOTFOUND, 12157},
    {CURLE_SSL_ENGINE_SETFAILED, 12157},
    {CURLE_SEND_ERROR, 12030},             // connection aborted
    {CURLE_RECV_ERROR, 12031},             // connection reset
    {CURLE_SSL_CERTPROBLEM, 12044},        // client certificate needed
    {CURLE_SSL_CIPHER, 12157},
    {CURLE_PEER_FAILED_VERIFICATION, 12045},  // invalid certificate authority
    {CURLE_BAD_CONTENT_ENCODING, 12152},
    {CURLE_FILESIZE_EXCEEDED, 12152},
    {CURLE_USE_SSL_FAILED, 12157},
    {CURLE_LOGIN_DENIED, 12015},
    {CURLE_REMOTE_FILE_NOT_FOUND, 2},
    {CURLE_SSL_CACERT_BADFILE, 12045},
    {CURLE_SSL_CRL_BADFILE, 12169},        // invalid certificate
    {CURLE_SSL_ISSUER_ERROR, 12045},
    {CURLE_NO_CONNECTION_AVAILABLE, 12029},
    {CURLE_SSL_PINNEDPUBKEYNOTMATCH, 12169},
    {CURLE_SSL_INVALIDCERTSTATUS, 12170},  // certificate revoked
    {CURLE_PROXY, 12165},
};

// A row mapping one complete SQLSTATE to a code. There are no rows for a whole class of states, so
// each state that needs its own code must be listed.
struct SqlStateCode {
  // Five characters, compared exactly and with regard to case.
  const char* state;
  std::uint32_t code;
};

// ODBC SQLSTATEs and the OLE DB code with the same meaning.
constexpr SqlStateCode kSqlStateCodes[] = {
    {"00000", 0},
    {"01004", 0x00040EC8u},  // string data truncated: DB_S_BUFFERFULL
    {"07002", 0x80040E10u},  // parameter count: DB_E_PARAMNOTOPTIONAL
    {"07006", 0x80040E1Du},  // restricted data type: DB_E_UNSUPPORTEDCONVERSION
    {"07009", 0x80040E55u},  // invalid descriptor index: DB_E_BADORDINAL
    {"08001", 0x80004005u},  // client unable to establish connection
    {"08004", 0x80040E4Du},  // server rejected the connection: DB_SEC_E_AUTH_FAILED
    {"22001", 0x80040E57u},  // string data right truncation: DB_E_DATAOVERFLOW
    {"22003", 0x80040E57u},  // numeric value out of range: DB_E_DATAOVERFLOW
    {"22007", 0x80040E07u},  // invalid datetime format: DB_E_CANTCONVERTVALUE
    {"22018", 0x80040E07u},  // invalid character value for cast: DB_E_CANTCONVERTVALUE
    {"23000", 0x80040E2Fu},  // integrity constraint violation: DB_E_INTEGRITYVIOLATION
    {"24000", 0x80040E25u},  // invalid cursor state: DB_E_ROWSNOTRELEASED
    {"28000", 0x80040E4Du},  // invalid authorization: DB_SEC_E_AUTH_FAILED
    {"40001", 0x80040E38u},  // serialization failure: DB_E_CONCURRENCYVIOLATION
    {"42000", 0x80040E14u},  // syntax error or access violation: DB_E_ERRORSINCOMMAND
    {"42S01", 0x80040E3Fu},  // table already exists: DB_E_DUPLICATETABLEID
    {"42S02", 0x80040E37u},  // table not found: DB_E_NOTABLE
    {"42S11", 0x80040E34u},  // index already exists: DB_E_DUPLICATEINDEXID
    {"42S12", 0x80040E35u},  // index not found: DB_E_NOINDEX
    {"42S21", 0x80040E3Eu},  // column already exists: DB_E_DUPLICATECOLUMNID
    {"42S22", 0x80040E11u},  // column not found: DB_E_BADCOLUMNID
    {"HY008", 0x80040E4Eu},  // operation canceled: DB_E_CANCELED
    {"HY010", 0x80040E4Au},  // function sequence error: DB_E_NOTPREPARED
    {"HYC00", 0x80040E53u},  // optional feature not implemented: DB_E_NOTSUPPORTED
    {"HYT00", 0x80040E31u},  // timeout expired: DB_E_ABORTLIMITREACHED
    {"IM001", 0x80040E53u},  // driver does not support this function: DB_E_NOTSUPPORTED
    {"IM002", 0x80040E74u},  // data source not found: DB_E_NOPROVIDERSREGISTERED
};

// The ODBC state of a server that could not be reached.
constexpr const char kServerNotFoundState[] = "08001";
// The old SQL Server driver's prefix for the same case.
constexpr const char kServerNotFoundPrefix[] = "[DBNMPNTW]";

// The text shown for kInternetExtendedError. Each thread has its own copy, so transfers on
// different threads do not overwrite each other's response, but a text set on one thread is not
// seen on another.
thread_local std::string t_internetResponse;

// Finds the system message of a code, or null when there is none. The code is tried as it stands
// first, then as a wrapped system code. The returned text still has its full stop and line end,
// and it points into the table, so it must not be changed or freed.
const char* FindSystemMessage(std::uint32_t code) {
  // The exact match goes first so that codes listed in full, such as 0x80004005, are found without
  // unwrapping.
  for (const auto& row : kSystemMessages)
    if (row.code == code) return row.text;
  // A system code wrapped as a result code (facility 7) has the system code's message.
  if ((code & 0xFFFF0000u) == 0x80070000u) {
    // The low 16 bits hold the system code. 0x80070005 masks to 0x80070000 above and leaves 5
    // here, giving "Access is denied."; 0x800705B4 leaves 1460, the time-out message.
    std::uint32_t inner = code & 0xFFFFu;
    // An inner code of 0 is refused, since 0x80070000 is marked as a failure and would otherwise
    // be reported as "The operation completed successfully."
    for (const auto& row : kSystemMessages)
      if (row.code == inner && inner != 0) return row.text;
  }
  // Null tells GetErrorText to leave its buffer empty, which in turn brings in the symbolic name.
  return nullptr;
}

// Compares against the ASCII range directly, so the result does not depend on the locale and bytes
// of multi-byte characters never count as letters.
bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool IsLetter(char c) { return IsUpper(c) || (c >= 'a' && c <= 'z'); }

}  // namespace

// Reshapes a message in place so that it can be put inside a longer sentence: the first letter
// goes to lower case and trailing line ends, blanks and full stops go away. "Access is
// denied.\r\n" becomes "access is denied". The text only ever shrinks, so the caller's buffer is
// always large enough.
void ShapeErrorText(char* text) {
  // Null and empty texts are left alone. Past this point text[0] is a real character, so reading
  // text[1] reaches at most the terminator.
  if (!text || !*text) return;
  // A capital followed by another capital is taken as an abbreviation and kept: "DNS server
  // failure" stays as it is, while "The disk is full" becomes "the disk is full". In a one-letter
  // text the second character is the terminator, which is not a capital, so the letter is lowered.
  if (IsLetter(text[0]) && !IsUpper(text[1]) && IsUpper(text[0]))
    text[0] = static_cast<char>(text[0] - 'A' + 'a');
  // The loop stops at n equal to 0, so a text made up only of these characters ends up empty.
  // Because n starts at the text's length, the character handed to strchr is never the terminator,
  // which strchr would report as found. For "Access is denied.\r\n" n goes from 19 down to 16.
  std::size_t n = std::strlen(text);
  while (n > 0 && std::strchr("\n\r\t .", text[n - 1])) text[--n] = '\0';
}

// Writes the text of a code into the caller's buffer and returns that same buffer, so the call can
// be used directly as an argument. The sources are tried in order: the thread's internet response
// for the extended error, the system messages, then the symbolic names. Text that does not fit is
// cut to the buffer size.
char* GetErrorText(std::uint32_t code, char* buf, std::size_t size) {
  // With no room even for a terminator nothing is written. The pointer comes back unchanged, so a
  // caller that passed null gets null.
  if (!buf || size == 0) return buf;
  // Clearing the buffer first matters when neither branch below writes anything: it then holds an
  // empty string, which the last step recognises as "no message".
  std::memset(buf, 0, size);
  if (code == kInternetExtendedError) {
    // Uses whatever response this thread set last; if none was ever set, the argument is an empty
    // string.
    FormatText(buf, size, utiltext::kInternetError, t_internetResponse.c_str());
  } else if (const char* msg = FindSystemMessage(code)) {
    // The message is copied because ShapeErrorText edits its text in place and the table is
    // constant.
    CopyStringBounded(buf, msg, size);
  }
  // Makes sure the string ends inside the buffer before ShapeErrorText measures it with strlen.
  buf[size - 1] = '\0';
  // Must run before the test for an empty buffer, since shaping can itself leave nothing, for
  // example when the text held only blanks and line ends.
  ShapeErrorText(buf);
  // The name goes in after shaping and is therefore kept exactly as written. For 0x80040E37 no
  // system message exists, so the result is DB_E_NOTABLE. A code unknown to both tables gets the
  // general name from GetOleDbErrorName.
  if (!*buf) CopyStringBounded(buf, GetOleDbErrorName(code), size);
  return buf;
}

// The same text as a string that the caller owns. The local buffer limits it to 1023 characters,
// which can matter for a long internet response.
std::string GetErrorText(std::uint32_t code) {
  char buf[1024];
  return GetErrorText(code, buf, sizeof buf);
}

// Describes the calling thread's current errno. Call it straight after the failed operation,
// because further library calls may replace errno. Values with a system code get the system's
// wording through GetErrorText; the others get the C library's own text, shaped in the same way.
char* GetLastErrorText(char* buf, std::size_t size) {
  // Saved before anything else runs, so that the lookup and the copying below cannot disturb the
  // value being described.
  int err = errno;
  std::uint32_t code = SystemErrorFromErrno(err);
  // ENOENT, for example, becomes code 2 and reads "the system cannot find the file specified". An
  // errno of 0 is listed too and gives the success message. GetErrorText does its own check of the
  // buffer.
  if (code != kNoSystemCode) return GetErrorText(code, buf, size);
  // Only the C library path needs this check, as it writes to the buffer itself.
  if (!buf || size == 0) return buf;
  char msg[256];
  // This is the GNU form of strerror_r, which returns the text's address. That may be a constant
  // string rather than msg, so the returned pointer is what must be copied; msg could be left
  // unwritten.
  CopyStringBounded(buf, strerror_r(err, msg, sizeof msg), size);
  ShapeErrorText(buf);
  return buf;
}

// Gives the system code with the same meaning as an errno value, or kNoSystemCode when the table
// has none, as for EAGAIN. Zero is an ordinary result meaning success, so callers must compare
// with kNoSystemCode and not test for zero.
std::uint32_t SystemErrorFromErrno(int err) {
  for (const auto& row : kErrnoCodes)
    if (row.err == err) return row.code;
  return kNoSystemCode;
}

// Gives the internet or system code for a libcurl result; CURLE_OK gives 0. The parameter is a
// plain int, so callers need not include the curl header for it.
std::uint32_t InternetErrorFromCurl(int curlCode) {
  for (const auto& row : kCurlCodes)
    if (row.curl == curlCode) return row.code;
  // A result without a row, such as CURLE_AGAIN, becomes the extended error. GetErrorText then
  // shows the thread's response text, so that text should be set before the message is asked for.
  return kInternetExtendedError;
}

// Gives the code for an ODBC state. "42S02" becomes 0x80040E37, which GetErrorText names
// DB_E_NOTABLE.
std::uint32_t DbErrorFromSqlState(std::string_view sqlState) {
  for (const auto& row : kSqlStateCodes)
    if (sqlState == row.state) return row.code;
  // Unlisted states end here, including the general "HY000", an empty state or one of the wrong
  // length. The specific cause is then lost in the code, and only the diagnostic records still
  // carry it.
  return kErrorFail;
}

// Copies the text, so the caller's buffer need not outlive the call. It stays in force on this
// thread until the next call replaces it; passing an empty text clears it.
void SetInternetResponseText(std::string_view text) { t_internetResponse.assign(text); }

// Finds the symbolic name of a code. Besides the OLE DB codes the table covers internet,
// cryptography and certificate codes, so GetErrorText uses this for any code without a message.
// The result is a constant string the caller must not free.
const char* GetOleDbErrorName(std::uint32_t code) {
  for (const auto& row : kErrorNames)
    if (row.code == code) return row.text;
  // A fixed text rather than null, so callers can print or copy the result without a check.
  return utiltext::kUnknownName;
}

// Names a syslog severity, either as the constant's name or as a plain word: level 3 gives
// "LOG_ERR" or "ERROR". Levels above 7 have no name and come back as decimal digits, whichever
// form was asked for.
const char* GetSyslogLevelName(std::uint16_t level, bool symbolic) {
  // The position in each array is the severity number itself, from 0 for the most urgent to 7 for
  // debug. Both arrays must keep this order and their eight entries, which the bound of 8 below
  // relies on.
  static const char* const kSymbols[] = {"LOG_EMERG", "LOG_ALERT",  "LOG_CRIT", "LOG_ERR",
                                         "LOG_WARNING", "LOG_NOTICE", "LOG_INFO", "LOG_DEBUG"};
  static const char* const kWords[] = {"EMERGENCY", "ALERT",  "CRITICAL", "ERROR",
                                       "WARNING",   "NOTICE", "INFO",     "DEBUG"};
  if (level < 8) return symbolic ? kSymbols[level] : kWords[level];
  // Static so that the pointer is still valid after the return; the next call with a level above 7
  // overwrites the digits. The largest level, 65535, takes five digits and a terminator, which
  // fits in the 8 bytes.
  static char s_number[8];
  std::snprintf(s_number, sizeof s_number, "%u", static_cast<unsigned>(level));
  return s_number;
}

// Joins diagnostic records into one line in the caller's buffer and reports whether the failure
// was an unreachable server. Each record adds a leading blank, so a non-empty result begins with
// one: a record with source 42S02 reads " 42S02 -- " followed by its description. An empty list
// leaves an empty string.
char* FormatOleDbErrors(std::span<const CDbDiagRecord> records, char* buf, std::size_t size,
                        bool* serverNotFound) {
  // Set before the buffer check, so the caller's flag has a definite value on every way out. When
  // the buffer is missing the records are not looked at and the flag stays false.
  if (serverNotFound) *serverNotFound = false;
  if (!buf || size == 0) return buf;
  // Appending needs an existing string to add to, so the buffer has to start out empty.
  std::memset(buf, 0, size);
  bool first = true;
  for (const auto& rec : records) {
    // Only the first record decides; a later record with state 08001 does not set the flag. Either
    // the state or the old driver's prefix is enough. The prefix is compared without regard to
    // case over its 10 characters, the array size less the terminator, so whatever follows it in
    // the description does not matter.
    if (first && serverNotFound) {
      *serverNotFound = rec.sqlState == kServerNotFoundState ||
                        strncasecmp(rec.description.c_str(), kServerNotFoundPrefix,
                                    sizeof kServerNotFoundPrefix - 1) == 0;
    }
    first = false;
    // A record without a source gets no " -- " separator, only its description.
    if (!rec.source.empty())
      AppendFormat(buf, size, " %s -- %s", rec.source.c_str(), rec.description.c_str());
    else
      AppendFormat(buf, size, " %s", rec.description.c_str());
  }
  return buf;
}

// Reads the diagnostic records waiting on an ODBC handle, in the driver manager's order.
// handleType must be the kind the handle really is, such as SQL_HANDLE_STMT for a statement. Call
// it right after the failed ODBC function, since the next ODBC call on the same handle discards
// the records.
std::vector<CDbDiagRecord> ReadOdbcDiagnostics(short handleType, void* handle) {
  std::vector<CDbDiagRecord> out;
  // A handle that was never allocated has nothing to read and gives an empty list.
  if (!handle) return out;
  // ODBC numbers diagnostic records from 1. The loop has no limit of its own; it ends when the
  // driver manager reports that no record with this number exists.
  for (SQLSMALLINT i = 1;; ++i) {
    // Room for the five characters of a SQLSTATE and the terminator. These buffers are declared
    // inside the loop so that each record starts from zeroed ones and nothing carries over from
    // the one before.
    SQLCHAR state[6] = {};
    SQLINTEGER native = 0;
    SQLCHAR msg[1024] = {};
    SQLSMALLINT msgLen = 0;
    SQLRETURN rc = SQLGetDiagRec(handleType, handle, i, state, &native, msg,
                                 static_cast<SQLSMALLINT>(sizeof msg), &msgLen);
    // SQL_SUCCESS_WITH_INFO means the message was longer than the buffer and was cut; the record
    // is still kept with its first 1023 characters. Everything else, SQL_NO_DATA at the normal end
    // as well as an error or an invalid handle, ends the reading and keeps the records gathered so
    // far.
    if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) break;
    CDbDiagRecord rec;
    rec.sqlState = reinterpret_cast<const char*>(state);
    rec.native = native;
    rec.description = reinterpret_cast<const char*>(msg);
    // The state doubles as the source, so FormatOleDbErrors prints it in front of the description.
    // The same state in sqlState is what that function checks for an unreachable server.
    rec.source = rec.sqlState;
    out.push_back(std::move(rec));
  }
  return out;
}

}  // namespace tarn
