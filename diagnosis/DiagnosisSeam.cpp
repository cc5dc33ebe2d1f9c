/*
 * Plugs the stock diagnosis into the shell through two tables: a pair of callbacks for the
 * document store, and creator functions filed under the names of pages and blocks. Nothing is
 * opened or built here; the shell does that later by calling what was stored. Registration
 * therefore has to come before the shell starts the store or looks up one of these names.
 */
#include "diagnosis/DiagnosisSeam.h"

#include "core/base/AppPath.h"
#include "core/diagnosis/InfoFile.h"
#include "diagnosis/blocks/BlockDoctorHome.h"
#include "diagnosis/blocks/BlockDoctorTitleKeyBoard.h"
#include "diagnosis/blocks/BlockDoctorZHPJ.h"
#include "diagnosis/fundamental/BlockDoctorJBZDCompany.h"
#include "diagnosis/fundamental/BlockDoctorJBZDIndustry.h"
#include "diagnosis/fundamental/BlockDoctorJBZDMajor.h"
#include "diagnosis/fundamental/BlockDoctorJBZDMessage.h"
#include "diagnosis/fundamental/BlockDoctorJBZDTab.h"
#include "diagnosis/pages/PageDoctor.h"
#include "diagnosis/side/BlockDoctorCompare.h"
#include "diagnosis/side/BlockJBMCompare.h"
#include "diagnosis/side/BlockJBMX2.h"
#include "diagnosis/side/BlockZGZPSample.h"
#include "diagnosis/trend/BlockDoctorJSZS.h"
#include "shell/pages/PageRegistry.h"

// The lambdas capture nothing and fetch the CInfoFile instance when they run, so making the seam
// neither opens the store nor works out its path.
ShellSeams::Diagnosis MakeDiagnosisSeam()
{
    ShellSeams::Diagnosis seam;
    // A store that cannot be opened leaves the documents to the server: start-up goes on.
    seam.openStore = [] { CInfoFile::GetInstance().Open(GetDoctorInfoFilePath()); };
    seam.closeStore = [] { CInfoFile::GetInstance().Close(); };
    return seam;
}

// The assignment replaces the whole diagnosis group, and a creator stored under an existing key
// takes the place of the earlier one, so a second call leaves the same tables.
void RegisterDiagnosis()
{
    GetShellSeams().diagnosis = MakeDiagnosisSeam();
    PageRegistry& registry = GetPageRegistry();
    // The keys are matched as text: a changed letter here makes the name unknown to whoever asks
    // for it.
    registry.pageCreators["page_doctorhome"] = &NewPageDoctorHome;
    registry.pageCreators["page_doctordetail"] = &NewPageDoctorDetail;
    registry.blockCreators["blockdoctorhome"] = &NewBlockDoctorHome;
    registry.blockCreators["blockdoctortitlekeyboard"] = &NewBlockDoctorTitleKeyBoard;
    registry.blockCreators["blockdoctorzhpj"] = &NewBlockDoctorZHPJ;
    registry.blockCreators["blockdoctorjbzd_tab"] = &NewBlockDoctorJBZD_Tab;
    registry.blockCreators["blockdoctorjbzd_company"] = &NewBlockDoctorJBZD_Company;
    registry.blockCreators["blockdoctorjbzd_industry"] = &NewBlockDoctorJBZD_Industry;
    registry.blockCreators["blockdoctorjbzd_message"] = &NewBlockDoctorJBZD_Message;
    registry.blockCreators["blockdoctorjbzd_major"] = &NewBlockDoctorJBZD_Major;
    registry.blockCreators["blockdoctorjszs"] = &NewBlockDoctorJSZS;
    registry.blockCreators["blockdoctorjszs_chartheader"] = &NewBlockDoctorJSZS_ChartHeader;
    registry.blockCreators["blockdoctorcompare"] = &NewBlockDoctorCompare;
    registry.blockCreators["blockjbm_x2"] = &NewBlockJBM_X2;
    registry.blockCreators["blockjmbcompare"] = &NewBlockJBMCompare;
    registry.blockCreators["blockzgzpsample"] = &NewBlockZGZPSample;
}
